// What an editable grid shows and edits, cell by cell: the texts made from
// the core's configuration, how each cell is edited and drawn, the columns'
// headings and widths. Edits go to the core, never into the model.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <vector>

#include "config/EditRules.h"

namespace zuvo::ui {

// How a cell is edited and drawn: an edit box, a drop-down list, a check
// box or one option of its row's group.
enum class CellType : std::int32_t { Text = 0, Choice = 1, Check = 2, Option = 7 };

struct GridColumn {
    QString heading;
    int width = 0;  // pixels
    QString tip;     // what the column holds, shown over its heading
    QString spoken;  // the heading as a screen reader says it; empty: the heading
};

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int RowCount() const { return rowCount(); }
    int ColumnCount() const { return static_cast<int>(Columns().size()); }
    const GridColumn& Column(int column) const { return Columns().at(static_cast<std::size_t>(column)); }

    virtual QString TextAt(int row, int column) const = 0;
    virtual CellType TypeAt(int row, int column) const = 0;
    virtual bool IsEditable(int row, int column) const = 0;
    // A Text or Choice cell's new text, as typed or picked.
    virtual CellAnswer Commit(int row, int column, const QString& text) = 0;
    // One step of a Check cell (on/off) or an Option cell (chosen).
    virtual CellAnswer Toggle(int row, int column) = 0;
    // What a cell is, for a screen reader: "Active, place 12".
    virtual QString CellName(int row, int column) const = 0;
    // The cell's name with what it holds: "Active, place 12: on", "ID, place 3: 123456".
    QString SpokenCell(int row, int column) const;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The configuration changed: every cell is drawn again.
    void Sync();

protected:
    virtual const std::vector<GridColumn>& Columns() const = 0;
};

}  // namespace zuvo::ui
