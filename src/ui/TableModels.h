// The device table (180 places x 10 columns) and the relay table (4 x 6) as
// grid models over the core's configuration: texts are made here for the
// grid, and what the user types or picks is read here into a typed edit.
#pragma once

#include <functional>

#include "config/EditRules.h"
#include "ui/GridModel.h"

namespace zuvo {
class Configurator;
}

namespace zuvo::ui {

// Where a table's edits go: the core's OnEdit unless the window routes them
// through its own step (undo).
using EditHook = std::function<CellAnswer(const Edit&)>;

class DeviceTableModel : public GridModel {
    Q_OBJECT
public:
    explicit DeviceTableModel(Configurator& core, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QString TextAt(int row, int column) const override;
    CellType TypeAt(int row, int column) const override;
    // Column "##" never; an output's column not while the output is in an
    // indication mode.
    bool IsEditable(int row, int column) const override;
    CellAnswer Commit(int row, int column, const QString& text) override;
    CellAnswer Toggle(int row, int column) override;

    EditHook onEdit;

protected:
    const std::vector<GridColumn>& Columns() const override;

private:
    CellAnswer Apply(const Edit& edit);

    Configurator& core_;
};

class RelayTableModel : public GridModel {
    Q_OBJECT
public:
    explicit RelayTableModel(Configurator& core, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QString TextAt(int row, int column) const override;
    CellType TypeAt(int row, int column) const override;
    bool IsEditable(int row, int column) const override;
    CellAnswer Commit(int row, int column, const QString& text) override;
    CellAnswer Toggle(int row, int column) override;

    EditHook onEdit;

protected:
    const std::vector<GridColumn>& Columns() const override;

private:
    CellAnswer Apply(const Edit& edit);

    Configurator& core_;
};

}  // namespace zuvo::ui
