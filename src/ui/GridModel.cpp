#include "ui/GridModel.h"

#include <optional>

namespace zuvo::ui {

namespace {

bool IsMark(CellType type)
{
    return type == CellType::Check || type == CellType::Option;
}

// A check or option cell's text: "1" on, "0" off, anything else neither.
std::optional<bool> MarkOf(const QString& text)
{
    if (text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

}  // namespace

QString GridModel::SpokenCell(int row, int column) const
{
    const QString name = CellName(row, column);
    const QString text = TextAt(row, column);
    if (IsMark(TypeAt(row, column))) {
        const std::optional<bool> on = MarkOf(text);
        return on ? name + (*on ? QStringLiteral(": on") : QStringLiteral(": off")) : name;
    }
    // A cell nobody edits names its row ("Place 12"); its name says it all.
    if (text.isEmpty() || !IsEditable(row, column))
        return name;
    return name + QStringLiteral(": ") + text;
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount();
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return TextAt(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignCenter);
    // A screen reader says what the cell is and holds, never a bare "0" or "1".
    case Qt::AccessibleTextRole:
        return SpokenCell(index.row(), index.column());
    case Qt::CheckStateRole: {
        if (!IsMark(TypeAt(index.row(), index.column())))
            return {};
        const std::optional<bool> on = MarkOf(TextAt(index.row(), index.column()));
        if (!on)
            return {};
        return *on ? Qt::Checked : Qt::Unchecked;
    }
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return Column(section).heading;
    case Qt::AccessibleTextRole:
        return Column(section).spoken.isEmpty() ? Column(section).heading : Column(section).spoken;
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return Column(section).tip.isEmpty() ? QVariant() : QVariant(Column(section).tip);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignCenter);
    default:
        return {};
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The grid edits with its own editors and Qt's item editing stays off;
    // the flags tell a screen reader which cells take a mark or a text.
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    const int row = index.row();
    const int column = index.column();
    if (IsMark(TypeAt(row, column)))
        flags |= Qt::ItemIsUserCheckable;
    else if (IsEditable(row, column))
        flags |= Qt::ItemIsEditable;
    return flags;
}

void GridModel::Sync()
{
    if (rowCount() > 0 && ColumnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount() - 1));
}

}  // namespace zuvo::ui
