// The device table (180 places x 10 columns) and the relay table (4 x 6) as
// grid models over a configuration value: texts are made here for the grid,
// and what the user types or picks is read here into a typed edit, which
// goes to whoever holds the value.
#pragma once

#include <functional>

#include "config/Configuration.h"
#include "ui/GridModel.h"

namespace zuvo::ui {

// What a table shows and where its edits go: the configuration on show,
// whether none is shown (the device table then shows the place numbers
// alone), and the function that applies an edit and answers for the cell.
struct TableFeed {
    std::function<const Configuration&()> value;
    std::function<bool()> blank;
    std::function<CellAnswer(const Edit&)> apply;
};

class DeviceTableModel : public GridModel {
    Q_OBJECT
public:
    explicit DeviceTableModel(TableFeed feed, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QString TextAt(int row, int column) const override;
    CellType TypeAt(int row, int column) const override;
    // Column "##" never; an output's column not while the output is in an
    // indication mode.
    bool IsEditable(int row, int column) const override;
    CellAnswer Commit(int row, int column, const QString& text) override;
    CellAnswer Toggle(int row, int column) override;
    QString CellName(int row, int column) const override;

protected:
    const std::vector<GridColumn>& Columns() const override;

private:
    TableFeed feed_;
};

class RelayTableModel : public GridModel {
    Q_OBJECT
public:
    explicit RelayTableModel(TableFeed feed, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QString TextAt(int row, int column) const override;
    CellType TypeAt(int row, int column) const override;
    bool IsEditable(int row, int column) const override;
    CellAnswer Commit(int row, int column, const QString& text) override;
    CellAnswer Toggle(int row, int column) override;
    QString CellName(int row, int column) const override;

protected:
    const std::vector<GridColumn>& Columns() const override;

private:
    TableFeed feed_;
};

}  // namespace zuvo::ui
