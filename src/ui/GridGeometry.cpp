// The grid's sizes and what it draws around its cells: column widths that
// hold their texts in any style, sizes for the owner's layout, the
// columns spread over a wider grid, the keyboard focus frame and a header
// and a ground below the rows to go with the cells.
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <optional>

#include "ui/CMyEditGrid.h"
#include "ui/GridColors.h"

using zuvo::ui::CellType;

namespace {

constexpr int kTextPadding = 8;
constexpr int kFocusFrameWidth = 2;

}  // namespace

void CMyEditGrid::ApplyThemeColors()
{
    // On the viewport and the header, not on the grid itself: the grid's
    // own palette stays the theme's, which these are chosen from.
    const QColor ground = zuvo::ui::CellColorsFor(palette(), zuvo::ui::CellState::Normal).background;
    QPalette area = viewport()->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        area.setColor(group, QPalette::Base, ground);
    viewport()->setPalette(area);
    horizontalHeader()->setPalette(zuvo::ui::HeaderPalette(palette()));
}

int CMyEditGrid::BaseColumnWidth(int column) const
{
    if (column < 0 || column >= model_->ColumnCount())
        return 0;
    int width = std::max(model_->Column(column).width, horizontalHeader()->sectionSizeHint(column));
    const QFontMetrics fm(cellFont_);
    const int button = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Most cells of a column repeat a few texts; shaping one is what costs.
    // Where the font's digits are all as wide, so is every number of as many
    // digits (the places' numbers): one of each length is measured.
    std::optional<bool> tabular;
    const auto isNumber = [](const QString& text) {
        return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    const auto digitsAlike = [&fm] {
        const int zero = fm.horizontalAdvance(QChar(u'0'));
        for (char16_t digit = u'1'; digit <= u'9'; ++digit)
            if (fm.horizontalAdvance(QChar(digit)) != zero)
                return false;
        return true;
    };
    QHash<QString, int> measured;
    for (int row = 0; row < model_->RowCount(); ++row) {
        const CellType type = model_->TypeAt(row, column);
        if (type != CellType::Text && type != CellType::Choice)
            continue;
        QString text = model_->TextAt(row, column);
        if (isNumber(text)) {
            if (!tabular)
                tabular = digitsAlike();
            if (*tabular)
                text = QString(text.size(), u'0');
        }
        auto known = measured.constFind(text);
        if (known == measured.constEnd())
            known = measured.insert(text, fm.horizontalAdvance(text));
        width = std::max(width, *known + kTextPadding + (type == CellType::Choice ? button : 0));
    }
    return width;
}

// Measuring reads every cell's text, so a hidden grid waits until a size
// is asked for: the changes of a start-up are measured once.
void CMyEditGrid::MeasureColumns()
{
    columnsMeasured_ = false;
    if (isVisible())
        ApplyColumnLayout();
    updateGeometry();
}

void CMyEditGrid::EnsureColumnsMeasured() const
{
    if (columnsMeasured_)
        return;
    columnsMeasured_ = true;
    const int columns = std::max(model_->ColumnCount(), 0);
    baseWidths_.assign(static_cast<std::size_t>(columns), 0);
    for (int c = 0; c < columns; ++c)
        baseWidths_[static_cast<std::size_t>(c)] = BaseColumnWidth(c);
}

void CMyEditGrid::ApplyColumnLayout()
{
    EnsureColumnsMeasured();
    const int columns = std::min(model_->ColumnCount(), static_cast<int>(baseWidths_.size()));
    int total = 0;
    for (int c = 0; c < columns; ++c)
        total += baseWidths_[static_cast<std::size_t>(c)];
    // A grid wider than its columns shares the rest out among them.
    const int room = viewport()->width();
    int given = 0;
    for (int c = 0; c < columns; ++c) {
        const int base = baseWidths_[static_cast<std::size_t>(c)];
        int width = base;
        if (room > total && total > 0)
            width = c == columns - 1 ? room - given : base + (room - total) * base / total;
        setColumnWidth(c, width);
        given += width;
    }
}

QSize CMyEditGrid::ContentSize() const
{
    EnsureColumnsMeasured();
    int width = 0;
    for (int base : baseWidths_)
        width += base;
    const int height = horizontalHeader()->sizeHint().height() + model_->RowCount() * kRowHeight;
    const int frame = 2 * frameWidth();
    return {width + frame, height + frame};
}

void CMyEditGrid::SetFitToContents(bool fit)
{
    fitToContents_ = fit;
    const Qt::ScrollBarPolicy policy = fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
    setSizePolicy(QSizePolicy::Expanding, fit ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    updateGeometry();
}

QSize CMyEditGrid::sizeHint() const
{
    if (fitToContents_)
        return ContentSize().expandedTo(preferred_.isValid() ? QSize(preferred_.width(), 0) : QSize());
    if (preferred_.isValid())
        return preferred_.expandedTo(minimumSizeHint());
    return QTableView::sizeHint();
}

QSize CMyEditGrid::minimumSizeHint() const
{
    const QSize content = ContentSize();
    if (fitToContents_)
        return content;
    // Every column side by side beside the vertical scroll bar, and a few rows.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int rows = std::min(model_->RowCount(), kMinimumRows);
    return {content.width() + scrollBar,
            horizontalHeader()->sizeHint().height() + rows * kRowHeight + 2 * frameWidth()};
}

bool CMyEditGrid::viewportEvent(QEvent* event)
{
    const bool handled = QTableView::viewportEvent(event);
    // Also when a scroll bar comes or goes.
    if (event->type() == QEvent::Resize)
        ApplyColumnLayout();
    return handled;
}

void CMyEditGrid::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    ApplyColumnLayout();
}

void CMyEditGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        MeasureColumns();
    if (event->type() == QEvent::PaletteChange)
        ApplyThemeColors();
}

void CMyEditGrid::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (!HasFocusFrame())
        return;
    // Which of the two tables the keys go to, seen at a glance.
    QPainter painter(viewport());
    QPen pen(zuvo::ui::FocusFrameColor(palette()), kFocusFrameWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const int half = kFocusFrameWidth / 2;
    painter.drawRect(viewport()->rect().adjusted(half, half, -half, -half));
}

bool CMyEditGrid::HasFocusFrame() const
{
    return isEnabled() && (hasFocus() || (Editor() && Editor()->hasFocus()));
}
