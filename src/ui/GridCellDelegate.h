// Draws one grid cell from the grid's state: type, current cell, editable
// flag, enabled state.
#pragma once

#include <QStyledItemDelegate>

#include <array>
#include <optional>

#include "ui/GridColors.h"

class CMyEditGrid;

namespace zuvo::ui {

class GridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridCellDelegate(CMyEditGrid* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Colours of a cell; public so the look can be checked without pixels.
    CellColors ColorsFor(int row, int column) const;
    // True when the cell is drawn as the current cell.
    bool IsDrawnCurrent(int row, int column) const;

private:
    CMyEditGrid* grid_;
    // Working out readable colours is dear and every cell asks: each
    // state's are kept for the palette they were made from.
    mutable qint64 colorsPalette_ = 0;
    mutable std::array<std::optional<CellColors>, 5> colors_;
};

// Items of the grid's drop-down list: centred text, fixed height.
class ChoiceItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace zuvo::ui
