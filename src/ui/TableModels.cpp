/*
 * Serves the device and relay tables to the grid. Each model turns a row and column into text, a
 * cell kind, an editable flag and a spoken name, and turns typed text or a toggle into a typed
 * edit for the feed's apply function, whose answer goes back to the grid. Neither model keeps the
 * configuration: each call reads it through the feed. Cells are placed by the row and column maps
 * of TableColumns.h, and the headings from Columns() also feed the spoken names.
 */
#include "ui/TableModels.h"

#include "ui/QtText.h"
#include "ui/TableColumns.h"

namespace zuvo::ui {

namespace {

// The one bounds check before the row and column maps are used, so their optional results hold a
// value afterwards.
bool InRange(int row, int rows, int column, int columns)
{
    return row >= 0 && row < rows && column >= 0 && column < columns;
}

}  // namespace

// --- Device table --------------------------------------------------------------------

DeviceTableModel::DeviceTableModel(TableFeed feed, QObject* parent) : GridModel(parent), feed_(std::move(feed)) {}

const std::vector<GridColumn>& DeviceTableModel::Columns() const
{
    // Built once and shared by every device model; its order must follow the devcol numbers. The
    // fourth member is the spoken name, which CellName prefers to the heading when it is set.
    static const std::vector<GridColumn> columns = {
        {QStringLiteral("##"), 50, QStringLiteral("The place's number, 1 to 180"), QStringLiteral("Place")},
        {QStringLiteral("ID"), 88,
         QStringLiteral("The radio ID of the device on the place; type a new one, 0 for none"), {}},
        {QStringLiteral("Active"), 60,
         QStringLiteral("Whether the receiver takes the device's messages; Space switches it"), {}},
        {QStringLiteral("None"), 44, QStringLiteral("The device drives no output"), {}},
        {QStringLiteral("R1"), 40, QStringLiteral("The device drives output (relay) 1"), {}},
        {QStringLiteral("R2"), 40, QStringLiteral("The device drives output (relay) 2"), {}},
        {QStringLiteral("R3"), 40, QStringLiteral("The device drives output (relay) 3"), {}},
        {QStringLiteral("R4"), 40, QStringLiteral("The device drives output (relay) 4"), {}},
        {QStringLiteral("TRBL"), 40, QStringLiteral("The device drives the trouble output"), QStringLiteral("Trouble")},
        {QStringLiteral("Supervision"), 76,
         QStringLiteral("Whether the receiver expects the device's regular check-in; Space switches it"), {}},
    };
    return columns;
}

int DeviceTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: an item under any valid index has no rows.
    return parent.isValid() ? 0 : kDeviceRows;
}

QString DeviceTableModel::TextAt(int row, int column) const
{
    // Out-of-range cells give empty text, before the place number or the field is looked up.
    if (!InRange(row, kDeviceRows, column, devcol::Count))
        return {};
    if (column == devcol::Place)
        return QText(PlaceText(row + 1));
    // No configuration shown: the place numbers alone.
    if (feed_.blank())
        return {};
    // The file's own text where it kept one.
    return QText(PlaceTexts(feed_.value(), row)[*PlaceFieldOfColumn(column)]);
}

CellType DeviceTableModel::TypeAt(int, int column) const
{
    switch (column) {
    case devcol::Active:
    case devcol::Supervision:
        return CellType::Check;
    default:
        // The row plays no part, and no bounds are checked. Columns 3 to 8 (None to TRBL) are
        // options, and Id and all other columns are text.
        return column >= devcol::None && column <= devcol::Trbl ? CellType::Option : CellType::Text;
    }
}

bool DeviceTableModel::IsEditable(int row, int column) const
{
    if (!InRange(row, kDeviceRows, column, devcol::Count) || column == devcol::Place)
        return false;
    // The output index is column minus R1, so R1 gives 0 and TRBL gives 4. The None column (3) is
    // outside this range and stays editable.
    return !(column >= devcol::R1 && column <= devcol::Trbl &&
             IsOutputLocked(feed_.value(), column - devcol::R1));
}

CellAnswer DeviceTableModel::Commit(int row, int column, const QString& text)
{
    // Only the ID column takes typed text; the other columns change through Toggle.
    if (!InRange(row, kDeviceRows, column, devcol::Count) || column != devcol::Id)
        return CellAnswer::Refuse;
    // An emptied ID cell reads as "0": no device.
    return feed_.apply(edit::SetDeviceId{row, text.isEmpty() ? std::string("0") : text.toStdString()});
}

CellAnswer DeviceTableModel::Toggle(int row, int column)
{
    if (!InRange(row, kDeviceRows, column, devcol::Count))
        return CellAnswer::Refuse;
    if (column == devcol::Active)
        return feed_.apply(edit::ToggleActive{row});
    if (column == devcol::Supervision)
        return feed_.apply(edit::ToggleSupervised{row});
    // Counted from None, not from R1: None gives 0, R1 gives 1 and TRBL gives 5, so a pick of 0
    // means no output.
    if (column >= devcol::None && column <= devcol::Trbl)
        return feed_.apply(edit::PickOutput{row, static_cast<unsigned>(column - devcol::None)});
    return CellAnswer::Refuse;
}

QString DeviceTableModel::CellName(int row, int column) const
{
    if (!InRange(row, kDeviceRows, column, devcol::Count))
        return {};
    // Places are numbered from one: row 0 is place 1.
    const QString place = QString::number(row + 1);
    if (column == devcol::Place)
        return QStringLiteral("Place ") + place;
    const GridColumn& heading = Column(column);
    // For example, column 8 on row 0 gives "Trouble, place 1", because that heading has a spoken
    // name.
    return (heading.spoken.isEmpty() ? heading.heading : heading.spoken) + QStringLiteral(", place ") + place;
}

// --- Relay table ----------------------------------------------------------------------

RelayTableModel::RelayTableModel(TableFeed feed, QObject* parent) : GridModel(parent), feed_(std::move(feed)) {}

const std::vector<GridColumn>& RelayTableModel::Columns() const
{
    static const std::vector<GridColumn> columns = {
        {QStringLiteral("Parameter"), 134, QStringLiteral("The setting each row holds for every output"), {}},
        {QStringLiteral("R1"), 95, QStringLiteral("The settings of output (relay) 1"), {}},
        {QStringLiteral("R2"), 95, QStringLiteral("The settings of output (relay) 2"), {}},
        {QStringLiteral("R3"), 95, QStringLiteral("The settings of output (relay) 3"), {}},
        {QStringLiteral("R4"), 95, QStringLiteral("The settings of output (relay) 4"), {}},
        {QStringLiteral("TRBL"), 95, QStringLiteral("The settings of the trouble output"), QStringLiteral("Trouble")},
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
    // The row is checked above, so the row map holds a value.
    const OutputField field = *OutputFieldOfRow(row);
    if (column == relaycol::Parameter)
        return QText(OutputFieldName(field));
    // Columns 1 to 5 give outputs 0 to 4, as in the Toggle and Commit paths.
    return QText(OutputTexts(feed_.value(), OutputOfRelayColumn(column))[field]);
}

CellType RelayTableModel::TypeAt(int row, int column) const
{
    if (column == relaycol::Parameter)
        return CellType::Text;
    // Only the output columns reach here, and the kind depends on the row alone.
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
    // IsEditable also checks the bounds, so the row map below holds a value.
    if (!IsEditable(row, column))
        return CellAnswer::Refuse;
    const int output = OutputOfRelayColumn(column);
    const std::string typed = text.toStdString();
    // The normally-open row changes only through Toggle, so it falls through to Refuse.
    switch (*OutputFieldOfRow(row)) {
    case OutputField::RelayMode:
        return feed_.apply(edit::SetMode{output, RelayModeCode(typed)});
    case OutputField::MomentaryTime:
        // The typed text goes through LeadingNumber before it becomes the time in the edit.
        return feed_.apply(edit::SetMomentaryTime{output, LeadingNumber(typed)});
    case OutputField::SupervisionTime:
        return feed_.apply(edit::SetSupervisionTime{output, LeadingNumber(typed)});
    case OutputField::NormallyOpen:
        break;
    }
    return CellAnswer::Refuse;
}

CellAnswer RelayTableModel::Toggle(int row, int column)
{
    if (!IsEditable(row, column) || row != relayrow::NormallyOpen)
        return CellAnswer::Refuse;
    // Column 1 gives output 0.
    return feed_.apply(edit::ToggleNormallyOpen{OutputOfRelayColumn(column)});
}

QString RelayTableModel::CellName(int row, int column) const
{
    if (!InRange(row, relayrow::Count, column, relaycol::Count))
        return {};
    const QString setting = QText(OutputFieldName(*OutputFieldOfRow(row)));
    if (column == relaycol::Parameter)
        return setting;
    const GridColumn& output = Column(column);
    // For example, row 1 and column 5 give the mode setting's name followed by ", Trouble".
    return setting + QStringLiteral(", ") + (output.spoken.isEmpty() ? output.heading : output.spoken);
}

}  // namespace zuvo::ui
