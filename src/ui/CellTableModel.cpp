/*
 * Presents a CellTable to Qt views without copying it. Cell text, alignment and headings are read
 * from the table on each call, but the row count, column count and revision are cached here. Views
 * therefore see the table's shape only as of the last Sync. Sync compares the live counts and
 * revision with the cached ones and either resets the views or repaints every cell.
 */
#include "ui/CellTableModel.h"

namespace zuvo::ui {

// Starts in step with the table, so a Sync right after construction does nothing unless forced.
CellTableModel::CellTableModel(CellTable& table, QObject* parent)
    : QAbstractTableModel(parent),
      table_(table),
      rows_(table.RowCount()),
      columns_(table.ColumnCount()),
      revision_(table.Revision())
{
}

int CellTableModel::rowCount(const QModelIndex& parent) const
{
    // The cached count, not the live one: new rows reach views only through Sync.
    return parent.isValid() ? 0 : rows_;
}

int CellTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns_;
}

QVariant CellTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(table_.GetCellText(index.row(), index.column()));
    case Qt::TextAlignmentRole:
        // Cells tell only Left apart from the rest, so any other format is centred. The column
        // check keeps GetColumn in range when the table has lost columns since the last Sync.
        if (index.column() < table_.ColumnCount() && table_.GetColumn(index.column()).format == Align::Left)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant CellTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= table_.ColumnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column& column = table_.GetColumn(section);
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(column.heading);
    case Qt::TextAlignmentRole:
        if (column.format == Align::Left)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        if (column.format == Align::Right)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignCenter);
    default:
        return {};
    }
}

Qt::ItemFlags CellTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The grid edits with its own editors; Qt's item editing stays off.
    return Qt::ItemIsEnabled;
}

void CellTableModel::Sync(bool force)
{
    const int rows = table_.RowCount();
    const int columns = table_.ColumnCount();
    if (rows != rows_ || columns != columns_) {
        // A shape change resets the views and takes the new revision too, so force adds nothing
        // here.
        beginResetModel();
        rows_ = rows;
        columns_ = columns;
        revision_ = table_.Revision();
        endResetModel();
        return;
    }
    if (!force && revision_ == table_.Revision())
        return;
    revision_ = table_.Revision();
    // An empty table has no valid corner index, so nothing is emitted; otherwise one range from
    // (0,0) to the last cell repaints them all.
    if (rows_ > 0 && columns_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
}

}  // namespace zuvo::ui
