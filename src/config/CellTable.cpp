/*
 * Keeps a grid's cell texts in rows that grow and shrink, beside editable flags and cell types
 * held per fixed slot. Row inserts and deletes shift only the texts, so a flag or type belongs to
 * a position, not to the row sitting there. Any call that changes state bumps the revision a view
 * compares before redrawing.
 */
#include "config/CellTable.h"

#include <algorithm>

namespace zuvo {

// Every slot starts editable and typed Text, whether or not a row or column exists there yet.
CellTable::CellTable()
{
    std::array<bool, kMaxColumns> editable;
    editable.fill(true);
    std::array<CellType, kMaxColumns> types;
    types.fill(CellType::Text);
    editable_.assign(kMaxRows, editable);
    types_.assign(kMaxRows, types);
}

int CellTable::InsertColumn(int index, const Column& column)
{
    if (ColumnCount() >= kMaxColumns || index < 0)
        return -1;
    // An index past the end appends: with three columns, index 10 becomes 3.
    index = std::min(index, ColumnCount());
    columns_.insert(columns_.begin() + index, column);
    // Each existing row gets an empty text at the new position, so rows keep one text per column.
    for (auto& row : rows_)
        row.insert(row.begin() + index, std::string());
    ++revision_;
    return index;
}

int CellTable::InsertRow(int index, const std::string& column0Text)
{
    if (RowCount() >= kMaxRows || index < 0)
        return -1;
    index = std::min(index, RowCount());
    std::vector<std::string> row(columns_.size());
    // With no columns yet the row has no texts and column0Text is dropped.
    if (!row.empty())
        row[0] = column0Text;
    rows_.insert(rows_.begin() + index, std::move(row));
    ++revision_;
    return index;
}

bool CellTable::DeleteRow(int row)
{
    if (row < 0 || row >= RowCount())
        return false;
    // Only the texts go; the row moving up takes the flags and type of its new slot.
    rows_.erase(rows_.begin() + row);
    ++revision_;
    return true;
}

std::string CellTable::GetCellText(int row, int column) const
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount())
        return std::string();
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void CellTable::SetCellText(int row, int column, const std::string& text)
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount())
        return;
    std::string& cell = rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    // An identical text is no change and leaves the revision alone.
    if (cell == text)
        return;
    cell = text;
    ++revision_;
}

void CellTable::SetColumnCells(int column, bool editable, CellType type)
{
    // Checked against the slot limit, not ColumnCount, so a column not yet inserted can be set
    // ahead; the revision grows even if nothing differed.
    if (column < 0 || column >= kMaxColumns)
        return;
    const auto c = static_cast<std::size_t>(column);
    for (std::size_t r = 0; r < kMaxRows; ++r) {
        editable_[r][c] = editable;
        types_[r][c] = type;
    }
    ++revision_;
}

void CellTable::SetCellType(int row, int column, CellType type)
{
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
        return;
    auto& slot = types_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    if (slot == type)
        return;
    slot = type;
    ++revision_;
}

void CellTable::SetColumnEditable(int column, bool editable)
{
    if (column < 0 || column >= kMaxColumns)
        return;
    const auto c = static_cast<std::size_t>(column);
    bool changed = false;
    for (std::size_t r = 0; r < kMaxRows; ++r) {
        // Notes whether any slot differs, so a call that changes nothing keeps the revision.
        changed = changed || editable_[r][c] != editable;
        editable_[r][c] = editable;
    }
    if (changed)
        ++revision_;
}

bool CellTable::IsCellEditable(int row, int column) const
{
    // Bounds are the slot limits, not RowCount, so rows without texts still answer; outside them a
    // cell is not editable.
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
        return false;
    return editable_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

CellType CellTable::GetCellType(int row, int column) const
{
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
        return CellType::Text;
    return types_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

}  // namespace zuvo
