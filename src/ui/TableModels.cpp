#include "ui/TableModels.h"

#include "config/Tables.h"
#include "core/Configurator.h"

namespace zuvo::ui {

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

bool InRange(int row, int rows, int column, int columns)
{
    return row >= 0 && row < rows && column >= 0 && column < columns;
}

}  // namespace

CellAnswer DeviceTableModel::Apply(const Edit& edit)
{
    return onEdit ? onEdit(edit) : core_.OnEdit(edit);
}

CellAnswer RelayTableModel::Apply(const Edit& edit)
{
    return onEdit ? onEdit(edit) : core_.OnEdit(edit);
}

// --- Device table --------------------------------------------------------------------

DeviceTableModel::DeviceTableModel(Configurator& core, QObject* parent) : GridModel(parent), core_(core) {}

const std::vector<GridColumn>& DeviceTableModel::Columns() const
{
    static const std::vector<GridColumn> columns = {
        {QStringLiteral("##"), 50}, {QStringLiteral("ID"), 88},   {QStringLiteral("Active"), 60},
        {QStringLiteral("None"), 44}, {QStringLiteral("R1"), 40}, {QStringLiteral("R2"), 40},
        {QStringLiteral("R3"), 40}, {QStringLiteral("R4"), 40},   {QStringLiteral("TRBL"), 40},
        {QStringLiteral("Supervision"), 76},
    };
    return columns;
}

int DeviceTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kDeviceRows;
}

QString DeviceTableModel::TextAt(int row, int column) const
{
    if (!InRange(row, kDeviceRows, column, devcol::Count))
        return {};
    if (column == devcol::Place)
        return Text(PlaceText(row + 1));
    // No configuration shown: the place numbers alone.
    if (core_.IsBlank())
        return {};
    // The file's own text where it kept one.
    return Text(PlaceTexts(core_.CurrentConfiguration(), row)[static_cast<std::size_t>(column)]);
}

CellType DeviceTableModel::TypeAt(int, int column) const
{
    switch (column) {
    case devcol::Active:
    case devcol::Supervision:
        return CellType::Check;
    default:
        return column >= devcol::None && column <= devcol::Trbl ? CellType::Option : CellType::Text;
    }
}

bool DeviceTableModel::IsEditable(int row, int column) const
{
    if (!InRange(row, kDeviceRows, column, devcol::Count) || column == devcol::Place)
        return false;
    return !(column >= devcol::R1 && column <= devcol::Trbl &&
             IsOutputLocked(core_.CurrentConfiguration(), column - devcol::R1));
}

CellAnswer DeviceTableModel::Commit(int row, int column, const QString& text)
{
    if (!InRange(row, kDeviceRows, column, devcol::Count) || column != devcol::Id)
        return CellAnswer::Refuse;
    // An emptied ID cell reads as "0": no device.
    return Apply(edit::SetDeviceId{row, text.isEmpty() ? std::string("0") : text.toStdString()});
}

CellAnswer DeviceTableModel::Toggle(int row, int column)
{
    if (!InRange(row, kDeviceRows, column, devcol::Count))
        return CellAnswer::Refuse;
    if (column == devcol::Active)
        return Apply(edit::ToggleActive{row});
    if (column == devcol::Supervision)
        return Apply(edit::ToggleSupervised{row});
    if (column >= devcol::None && column <= devcol::Trbl)
        return Apply(edit::PickOutput{row, static_cast<unsigned>(column - devcol::None)});
    return CellAnswer::Refuse;
}

// --- Relay table ----------------------------------------------------------------------

RelayTableModel::RelayTableModel(Configurator& core, QObject* parent) : GridModel(parent), core_(core) {}

const std::vector<GridColumn>& RelayTableModel::Columns() const
{
    static const std::vector<GridColumn> columns = {
        {QStringLiteral("Parameter"), 134}, {QStringLiteral("R1"), 95}, {QStringLiteral("R2"), 95},
        {QStringLiteral("R3"), 95},         {QStringLiteral("R4"), 95}, {QStringLiteral("TRBL"), 95},
    };
    return columns;
}

int RelayTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : relayrow::Count;
}

QString RelayTableModel::TextAt(int row, int column) const
{
    if (!InRange(row, relayrow::Count, column, relaycol::Count))
        return {};
    if (column == relaycol::Parameter)
        return Text(RelaySettingName(row));
    return Text(OutputTexts(core_.CurrentConfiguration(), column - 1)[static_cast<std::size_t>(row)]);
}

CellType RelayTableModel::TypeAt(int row, int column) const
{
    if (column == relaycol::Parameter)
        return CellType::Text;
    switch (row) {
    case relayrow::NormallyOpen:
        return CellType::Check;
    case relayrow::RelayMode:
        return CellType::Choice;
    default:
        return CellType::Text;
    }
}

bool RelayTableModel::IsEditable(int row, int column) const
{
    return InRange(row, relayrow::Count, column, relaycol::Count) && column != relaycol::Parameter;
}

CellAnswer RelayTableModel::Commit(int row, int column, const QString& text)
{
    if (!IsEditable(row, column))
        return CellAnswer::Refuse;
    const int output = column - 1;
    const std::string typed = text.toStdString();
    switch (row) {
    case relayrow::RelayMode:
        return Apply(edit::SetMode{output, RelayModeCode(typed)});
    case relayrow::MomentaryTime:
        return Apply(edit::SetMomentaryTime{output, LeadingNumber(typed)});
    case relayrow::SupervisionTime:
        return Apply(edit::SetSupervisionTime{output, LeadingNumber(typed)});
    default:
        return CellAnswer::Refuse;
    }
}

CellAnswer RelayTableModel::Toggle(int row, int column)
{
    if (!IsEditable(row, column) || row != relayrow::NormallyOpen)
        return CellAnswer::Refuse;
    return Apply(edit::ToggleNormallyOpen{column - 1});
}

}  // namespace zuvo::ui
