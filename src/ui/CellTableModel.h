// Item model over a core cell table: reads the table in place, never copies.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>

#include "config/CellTable.h"

namespace zuvo::ui {

class CellTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CellTableModel(CellTable& table, QObject* parent = nullptr);

    CellTable& Table() const { return table_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Tells the views what changed since the last call: a new shape resets
    // them, new texts or flags repaint them. force repaints even when the
    // table's revision is the same (flags set without a revision bump).
    void Sync(bool force = false);

private:
    CellTable& table_;
    int rows_ = 0;
    int columns_ = 0;
    std::uint64_t revision_ = 0;
};

}  // namespace zuvo::ui
