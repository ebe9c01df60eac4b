// The device table (180 places x 10 columns) and the relay table (4 x 6) as
// grid models over the core's configuration: texts are made here for the
// grid, and what the user types or picks is read here into a typed edit.
#pragma once

#include "ui/GridModel.h"

namespace zuvo {
class Configurator;
}

namespace zuvo::ui {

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
    QString CellName(int row, int column) const override;

protected:
    const std::vector<GridColumn>& Columns() const override;

private:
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
    QString CellName(int row, int column) const override;

protected:
    const std::vector<GridColumn>& Columns() const override;

private:
    Configurator& core_;
};

}  // namespace zuvo::ui
