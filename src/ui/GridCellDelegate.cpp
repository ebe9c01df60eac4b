/*
 * Paints the edit grid's cells and its choice popup's rows by hand. For each cell GridCellDelegate
 * picks a colour state and draws the background. It then draws a drop-down button for choice
 * cells, a picture for check and option cells holding "0" or "1", or centred text. Last comes a
 * dotted frame on the current editable cell. Colours are computed once for each state and palette
 * and kept in colors_. ChoiceItemDelegate draws popup rows centred in matching colours.
 */
#include "ui/GridCellDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "ui/CMyEditGrid.h"
#include "ui/CheckPictures.h"

namespace zuvo::ui {

GridCellDelegate::GridCellDelegate(CMyEditGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

bool GridCellDelegate::IsDrawnCurrent(int row, int column) const
{
    // Only an editable current cell counts, so a locked current cell gets neither current colours
    // nor the dotted frame.
    return row == grid_->CurrentRow() && column == grid_->CurrentColumn() && grid_->Model()->IsEditable(row, column);
}

// Disabled must have the value 4, matching five kept colour slots indexed by state.
static_assert(static_cast<std::size_t>(CellState::Disabled) + 1 == 5, "one kept colour pair per state");

CellColors GridCellDelegate::ColorsFor(int row, int column) const
{
    const GridModel& model = *grid_->Model();
    // A disabled grid overrides everything; a current editable cell takes a current state only for
    // text and choice types, and check or option cells stay Normal.
    CellState state = model.IsEditable(row, column) ? CellState::Normal : CellState::Locked;
    if (!grid_->isEnabled()) {
        state = CellState::Disabled;
    } else if (IsDrawnCurrent(row, column)) {
        const CellType type = model.TypeAt(row, column);
        if (type == CellType::Text)
            state = CellState::CurrentText;
        else if (type == CellType::Choice)
            state = CellState::CurrentChoice;
    }
    const QPalette& palette = grid_->palette();
    // The cache key changes with the palette, so a theme change empties every kept pair and each
    // is recomputed on next use.
    if (palette.cacheKey() != colorsPalette_) {
        colorsPalette_ = palette.cacheKey();
        colors_.fill(std::nullopt);
    }
    std::optional<CellColors>& kept = colors_.at(static_cast<std::size_t>(state));
    if (!kept)
        kept = CellColorsFor(palette, state);
    return *kept;
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    const int row = index.row();
    const int column = index.column();
    const GridModel& model = *grid_->Model();
    const QRect cell = option.rect;
    const CellColors colors = ColorsFor(row, column);
    const CellType type = model.TypeAt(row, column);
    const QString text = model.TextAt(row, column);

    painter->save();
    painter->setClipRect(cell);
    painter->fillRect(cell, colors.background);

    QRect textArea = cell;
    if (type == CellType::Choice) {
        QStyle* style = grid_->style();
        // For a 20-pixel-high cell and a 16-pixel extent, the arrow is an 8 x 8 square on the
        // button's centre and the text area loses 16 pixels.
        const int buttonWidth = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid_);
        QStyleOptionButton button;
        button.initFrom(grid_);
        button.rect = QRect(cell.right() - buttonWidth + 1, cell.top(), buttonWidth, cell.height());
        button.state = QStyle::State_Raised | (grid_->isEnabled() ? QStyle::State_Enabled : QStyle::State_None);
        style->drawControl(QStyle::CE_PushButtonBevel, &button, painter, grid_);
        QStyleOption arrow = button;
        const int side = qMin(buttonWidth, cell.height()) / 2;
        arrow.rect = QRect(0, 0, side, side);
        arrow.rect.moveCenter(button.rect.center());
        style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, grid_);
        textArea.setRight(textArea.right() - buttonWidth);
    }

    if (type == CellType::Check || type == CellType::Option) {
        // Any other text leaves a check or option cell showing only its background.
        if (text == QLatin1String("0") || text == QLatin1String("1")) {
            const bool on = text == QLatin1String("1");
            const CheckPicture picture =
                type == CellType::Check ? (on ? CheckPicture::CheckOn : CheckPicture::CheckOff)
                                        : (on ? CheckPicture::OptionOn : CheckPicture::OptionOff);
            // Centred on a 20-pixel width but an 18-pixel height, the marks' drawn rows: a 30 x 20
            // cell puts it at (left + 5, top + 1).
            painter->drawImage(QPoint(cell.left() + (cell.width() - 20) / 2, cell.top() + (cell.height() - 18) / 2),
                               CheckPictureImage(picture, MarkColorsFor(grid_->palette())));
        }
    } else if (!text.isEmpty()) {
        painter->setFont(grid_->CellFont());
        const QFontMetrics fm(grid_->CellFont());
        const int width = fm.horizontalAdvance(text);
        // Text wider than the area gives a negative offset, so clipping to textArea cuts both ends
        // and keeps it off the button.
        const int x = textArea.left() + (textArea.width() - width) / 2;
        const int y = textArea.top() + (textArea.height() - fm.height()) / 2;
        painter->setClipRect(textArea);
        painter->setPen(colors.text);
        painter->drawText(QRect(x, y, width, fm.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        // Back to the whole cell so the current-cell frame can reach the button's side.
        painter->setClipRect(cell);
    }

    if (IsDrawnCurrent(row, column)) {
        // In the text's colour, so it stands out from the cell as the text does.
        QPen pen(colors.text, 1, Qt::DotLine);
        // Stays one pixel wide under any painter transform.
        pen.setCosmetic(true);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(cell.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

QSize GridCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Every row takes the grid's fixed height whatever its content.
    size.setHeight(CMyEditGrid::kRowHeight);
    return size;
}

void ChoiceItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    if (index.row() < 0)
        return;
    painter->save();
    const bool focused = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
    // The popup is coloured like the grid's cells; the row under the
    // keyboard or mouse is marked because arrow keys move it.
    const CellColors colors = ChoiceItemColors(option.palette, focused);
    painter->fillRect(option.rect, colors.background);
    painter->setPen(colors.text);
    painter->setFont(option.font);
    const QString text = index.data(Qt::DisplayRole).toString();
    const QFontMetrics fm(option.font);
    // Centred like grid text and drawn one pixel below the row's top.
    const int x = option.rect.left() + (option.rect.width() - fm.horizontalAdvance(text)) / 2;
    painter->drawText(QRect(x, option.rect.top() + 1, fm.horizontalAdvance(text), fm.height()),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter->restore();
}

QSize ChoiceItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(CMyEditGrid::kChoiceItemHeight);
    return size;
}

}  // namespace zuvo::ui
