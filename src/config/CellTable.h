// The cell model behind both grids: texts per row, editable flags and cell
// types per fixed row slot (1,024 x 20), a current cell, column layout data.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zuvo {

// What a grid notification's handler answers about a change.
enum class CellAnswer { Apply = 0, Refuse = 1 };

enum class CellType : std::int32_t { Text = 0, Choice = 1, Check = 2, Option = 7 };
enum class Align { Left, Center, Right };

struct Column {
    std::string heading;
    Align format = Align::Center;
    int width = 0;  // pixels
};

class CellTable {
public:
    static constexpr int kMaxRows = 1024;
    static constexpr int kMaxColumns = 20;

    CellTable();

    // Layout.
    int InsertColumn(int index, const Column& column);
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    const Column& GetColumn(int column) const { return columns_.at(column); }

    // Rows: texts move, flags and types stay with their slots. Returns the index or -1.
    int InsertRow(int index, const std::string& column0Text);
    bool DeleteRow(int row);
    int RowCount() const { return static_cast<int>(rows_.size()); }

    // Out of range reads give "", writes are ignored.
    std::string GetCellText(int row, int column) const;
    void SetCellText(int row, int column, const std::string& text);

    void SetColumnCells(int column, bool editable, CellType type);
    void SetCellType(int row, int column, CellType type);
    void SetColumnEditable(int column, bool editable);
    bool IsCellEditable(int row, int column) const;
    CellType GetCellType(int row, int column) const;

    int CurrentRow() const { return currentRow_; }
    int CurrentColumn() const { return currentColumn_; }
    void SetCurrentCell(int row, int column) { currentRow_ = row; currentColumn_ = column; }

    // Bumped on every change, so a view can tell it must redraw.
    std::uint64_t Revision() const { return revision_; }

private:
    std::vector<Column> columns_;
    std::vector<std::vector<std::string>> rows_;
    std::vector<std::array<bool, kMaxColumns>> editable_;
    std::vector<std::array<CellType, kMaxColumns>> types_;
    int currentRow_ = -1;
    int currentColumn_ = -1;
    std::uint64_t revision_ = 0;
};

}  // namespace zuvo
