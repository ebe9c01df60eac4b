#include "ui/CMyEditGrid.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

#include "ui/GridCellDelegate.h"
#include "ui/GridColors.h"
#include "ui/WindowFont.h"

using zuvo::CellAnswer;
using zuvo::ui::CellType;

namespace {

QFont MakeFont(int pixels)
{
    QFont font;
    font.setFamilies(zuvo::ui::WindowFamilies());
    font.setPixelSize(pixels);
    font.setWeight(QFont::Normal);
    return font;
}

// The drop-down list tells the grid when it closes, picked or not.
class ChoiceBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> onPopupHidden;
    void hidePopup() override
    {
        QComboBox::hidePopup();
        if (onPopupHidden)
            onPopupHidden();
    }
};

}  // namespace

CMyEditGrid::CMyEditGrid(zuvo::ui::GridModel* model, QWidget* parent)
    : QTableView(parent),
      model_(model),
      cellFont_(MakeFont(14)),
      choiceFont_(MakeFont(12))
{
    model_->setParent(this);
    // Hidden before the rows come: a shown row header measures each row's
    // title as the model is set.
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setModel(model_);
    setItemDelegate(new zuvo::ui::GridCellDelegate(this));
    setEditTriggers(NoEditTriggers);
    setSelectionMode(NoSelection);
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);
    setWordWrap(false);
    setShowGrid(true);
    setSortingEnabled(false);
    setVerticalScrollMode(ScrollPerItem);
    // The grid scrolls to its current cell itself (a click on a cell half in
    // view does not move the table).
    setAutoScroll(false);
    setHorizontalScrollMode(ScrollPerPixel);
    setCornerButtonEnabled(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);

    ApplyThemeColors();
    connect(model_, &QAbstractItemModel::modelReset, this, &CMyEditGrid::MeasureColumns);
    // A reset clears the view's current index; the grid's cell stays.
    connect(model_, &QAbstractItemModel::modelReset, this, &CMyEditGrid::MirrorCurrentCell);
    MeasureColumns();
}

CMyEditGrid::~CMyEditGrid() = default;

void CMyEditGrid::SetCellFontHeight(int pixels)
{
    cellFont_ = MakeFont(pixels);
    MeasureColumns();
    viewport()->update();
}

QWidget* CMyEditGrid::Editor() const
{
    if (editBox_)
        return editBox_;
    return choiceBox_;
}

QRect CMyEditGrid::CellRect(int row, int column) const
{
    return visualRect(model_->index(row, column));
}

void CMyEditGrid::SetCurrentCell(int row, int column)
{
    currentRow_ = row;
    currentColumn_ = column;
    MirrorCurrentCell();
}

void CMyEditGrid::MirrorCurrentCell()
{
    // The view's current index is what a screen reader follows: each move
    // is announced as the focus going to that cell. A row without a column
    // stands at its first cell.
    QItemSelectionModel* selection = selectionModel();
    if (!selection)
        return;
    const QModelIndex index =
        currentRow_ >= 0 && currentRow_ < model_->RowCount() ? model_->index(currentRow_, qMax(currentColumn_, 0))
                                                              : QModelIndex();
    if (selection->currentIndex() != index)
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void CMyEditGrid::Sync()
{
    model_->Sync();
    viewport()->update();
}

void CMyEditGrid::UpdateCell(int row, int column)
{
    if (row >= 0 && column >= 0)
        viewport()->update(CellRect(row, column));
}

void CMyEditGrid::AfterEdit()
{
    // The rules may have rewritten cells or locked columns.
    Sync();
}

void CMyEditGrid::PostBeginEdit()
{
    QMetaObject::invokeMethod(this, [this] { BeginEdit(1); }, Qt::QueuedConnection);
}

void CMyEditGrid::BeginEdit(int atEnd)
{
    const int row = currentRow_;
    const int column = currentColumn_;
    if (row < 0 || column < 0 || row >= model_->RowCount() || column >= model_->ColumnCount())
        return;
    // Nothing to edit, so nothing changes.
    if (!model_->IsEditable(row, column))
        return;
    if (editing_)
        CancelEdit();

    // A cell that is not fully visible is not edited.
    const QRect rect = CellRect(row, column);
    if (rect.isEmpty() || rect.x() + rect.width() - 2 > viewport()->width() ||
        rect.y() + rect.height() > viewport()->height() || rect.x() < 0 || rect.y() < 0)
        return;

    switch (model_->TypeAt(row, column)) {
    case CellType::Text: {
        auto* box = new QLineEdit(viewport());
        box->setObjectName(QStringLiteral("cellEditBox"));
        box->setFrame(false);
        box->setFont(cellFont_);
        box->setAlignment(Qt::AlignCenter);
        const zuvo::ui::CellColors colors = zuvo::ui::CellColorsFor(palette(), zuvo::ui::CellState::Normal);
        const zuvo::ui::CellColors selected = zuvo::ui::ChoiceItemColors(palette(), true);
        QPalette pal = box->palette();
        pal.setColor(QPalette::Base, colors.background);
        pal.setColor(QPalette::Text, colors.text);
        pal.setColor(QPalette::Highlight, selected.background);
        pal.setColor(QPalette::HighlightedText, selected.text);
        box->setPalette(pal);
        if (!pendingText_.isEmpty()) {
            box->setText(pendingText_);
            pendingText_.clear();
        } else {
            box->setText(model_->TextAt(row, column));
        }
        box->setGeometry(rect);
        box->installEventFilter(this);
        editBox_ = box;
        box->show();
        box->selectAll();
        if (atEnd == 1) {
            box->deselect();
            box->end(false);
        }
        editing_ = true;
        box->setFocus(Qt::OtherFocusReason);
        break;
    }
    case CellType::Choice: {
        auto* box = new ChoiceBox(viewport());
        box->setObjectName(QStringLiteral("cellChoiceBox"));
        box->setFont(choiceFont_);
        box->view()->setFont(choiceFont_);
        box->setItemDelegate(new zuvo::ui::ChoiceItemDelegate(box));
        if (onChoiceListRequest)
            box->addItems(onChoiceListRequest(row, column));
        const QString text = model_->TextAt(row, column);
        int pick = -1;
        for (int i = 0; i < box->count(); ++i)
            if (box->itemText(i).startsWith(text, Qt::CaseInsensitive)) {
                pick = i;
                break;
            }
        box->setCurrentIndex(pick);
        box->setMaxVisibleItems(qMax(1, (kChoiceTotalHeight - rect.height()) / kChoiceItemHeight));
        box->setGeometry(rect);
        box->installEventFilter(this);
        choicePicked_ = false;
        connect(box, &QComboBox::activated, this, [this] {
            choicePicked_ = true;
            // Handled like a click on the cell, after this signal: commits.
            QMetaObject::invokeMethod(this, [this] { if (editing_ && choiceBox_) CommitEdit(); },
                                      Qt::QueuedConnection);
        });
        QPointer<ChoiceBox> guard(box);
        box->onPopupHidden = [this, guard] {
            QMetaObject::invokeMethod(this, [this, guard] {
                if (guard && editing_ && choiceBox_ == guard && !choicePicked_)
                    CancelEdit();
            }, Qt::QueuedConnection);
        };
        choiceBox_ = box;
        editing_ = true;
        box->show();
        box->setFocus(Qt::OtherFocusReason);
        box->showPopup();
        break;
    }
    case CellType::Check:
    case CellType::Option:
        model_->Toggle(row, column);
        AfterEdit();
        break;
    }
}

bool CMyEditGrid::CommitEdit()
{
    const int row = currentRow_;
    const int column = currentColumn_;
    if (!editing_ || row < 0 || column < 0)
        return false;
    QString text;
    if (choiceBox_)
        text = choiceBox_->currentText();
    else if (editBox_)
        text = editBox_->text();
    CancelEdit();
    // A refused text does not stay: the cell shows the configuration.
    const CellAnswer answer = model_->Commit(row, column, text);
    AfterEdit();
    return answer == CellAnswer::Apply;
}

void CMyEditGrid::CancelEdit()
{
    if (!editing_)
        return;
    // The flag goes first: losing the focus while the editor goes away must
    // not commit it again.
    editing_ = false;
    QWidget* editor = Editor();
    editBox_ = nullptr;
    choiceBox_ = nullptr;
    if (editor) {
        editor->removeEventFilter(this);
        editor->hide();
        editor->deleteLater();
    }
    setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

void CMyEditGrid::ScrollCellIntoView(int row, int column)
{
    if (row < 0)
        return;
    // Without a column only the row is brought into view: scrolling to
    // column 0 would push a cell further right out of view, and a typed
    // character could then never open its edit box.
    const int horizontal = horizontalScrollBar()->value();
    scrollTo(model_->index(row, qMax(column, 0)), EnsureVisible);
    if (column < 0)
        horizontalScrollBar()->setValue(horizontal);
}

void CMyEditGrid::MoveCurrentCell(int row, int column)
{
    const int oldRow = currentRow_;
    const int oldColumn = currentColumn_;
    UpdateCell(oldRow, oldColumn);
    SetCurrentCell(row, column);
    ScrollCellIntoView(row, column);
    UpdateCell(row, column);
    QMetaObject::invokeMethod(this, [this, row] { if (onItemChanged) onItemChanged(row); },
                              Qt::QueuedConnection);
}

int CMyEditGrid::VisibleRowCount() const
{
    return qMax(1, viewport()->height() / kRowHeight);
}

void CMyEditGrid::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Enter and Escape belong to the window, which routes them back.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    const int rows = model_->RowCount();
    const int columns = model_->ColumnCount();
    int row = currentRow_;
    int column = currentColumn_;
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    bool navigation = true;
    switch (key) {
    case Qt::Key_Up:
        if (row > 0)
            --row;
        break;
    case Qt::Key_Down:
        if (row < rows - 1)
            ++row;
        break;
    // Sideways the current cell goes from editable cell to editable cell:
    // a locked one is never drawn as current, the keys would seem lost.
    case Qt::Key_Left:
        if (const int left = EditableColumn(row, column - 1, -1); left >= 0)
            column = left;
        break;
    case Qt::Key_Right:
        if (const int right = EditableColumn(row, column + 1, +1); right >= 0)
            column = right;
        break;
    case Qt::Key_Home:
    case Qt::Key_End: {
        row = key == Qt::Key_Home ? 0 : rows - 1;
        const int edge = key == Qt::Key_Home ? EditableColumn(row, 0, +1) : EditableColumn(row, columns - 1, -1);
        column = edge >= 0 ? edge : column;
        break;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // Like a list: first to the edge of the visible page, then a page on.
        const int first = qMax(0, rowAt(0));
        const int visible = VisibleRowCount();
        const int last = qMin(rows - 1, first + visible - 1);
        if (key == Qt::Key_PageDown)
            row = (row == last) ? qMin(rows - 1, row + visible - 1) : last;
        else
            row = (row == first) ? qMax(0, row - visible + 1) : first;
        break;
    }
    default:
        navigation = false;
        break;
    }
    if (navigation) {
        if (row != currentRow_ || column != currentColumn_)
            MoveCurrentCell(row, column);
        event->accept();
        return;
    }
    if (key == Qt::Key_F2 && plain) {
        BeginEdit(0);
        event->accept();
        return;
    }
    const QString text = event->text();
    if (plain && text.size() == 1) {
        OnCharInput(text.at(0));
        event->accept();
        return;
    }
    event->ignore();
}

void CMyEditGrid::OnCharInput(QChar ch)
{
    const int row = currentRow_;
    const int column = currentColumn_;
    // Control characters (Delete, Backspace) start no edit.
    if (row < 0 || column < 0 || !model_->IsEditable(row, column) || ch.unicode() < 0x20 ||
        (ch.unicode() >= 0x7F && ch.unicode() < 0xA0) || ch.unicode() > 0xFF)
        return;
    switch (model_->TypeAt(row, column)) {
    case CellType::Check:
    case CellType::Option:
        if (ch == QLatin1Char(' '))
            PostBeginEdit();
        break;
    case CellType::Text:
        pendingText_ = QString(ch);
        ScrollCellIntoView(row, -1);
        PostBeginEdit();
        break;
    case CellType::Choice:
        PostBeginEdit();
        break;
    }
}

bool CMyEditGrid::InHotArea(int row, int column, const QPoint& pos) const
{
    const QRect rect = CellRect(row, column);
    switch (model_->TypeAt(row, column)) {
    case CellType::Choice:
        return rect.contains(pos);
    case CellType::Check:
    case CellType::Option: {
        QRect strip(0, rect.top(), kHotStripWidth, rect.height());
        strip.moveLeft(rect.left() + (rect.width() - kHotStripWidth) / 2);
        return strip.contains(pos);
    }
    case CellType::Text:
        break;
    }
    return false;
}

void CMyEditGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (editing_)
        CommitEdit();
    const QPoint pos = event->position().toPoint();
    const int row = rowAt(pos.y());
    const int column = columnAt(pos.x());
    if (row < 0) {
        UpdateCell(currentRow_, currentColumn_);
        SetCurrentCell(-1, currentColumn_);
        if (onItemChanged)
            onItemChanged(-1);
        event->accept();
        return;
    }
    if (column < 0) {
        event->accept();
        return;
    }
    if (row != currentRow_ || column != currentColumn_) {
        UpdateCell(currentRow_, currentColumn_);
        SetCurrentCell(row, column);
        UpdateCell(row, column);
    }
    if (onItemChanged)
        onItemChanged(row);
    if (InHotArea(row, column, pos))
        PostBeginEdit();
    event->accept();
}

void CMyEditGrid::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void CMyEditGrid::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void CMyEditGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        BeginEdit(0);
    event->accept();
}

int CMyEditGrid::EditableColumn(int row, int from, int step) const
{
    if (row < 0 || row >= model_->RowCount())
        return -1;
    for (int c = from; c >= 0 && c < model_->ColumnCount(); c += step)
        if (model_->IsEditable(row, c))
            return c;
    return -1;
}

void CMyEditGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // The view picks a first cell of its own on focus; the grid's stands.
    MirrorCurrentCell();
    // Come in by the keyboard, the keys need a cell to act on: the first
    // editable one of the top row in view, unless an editable one is current.
    // Focus the program gives (after connecting) picks no place by itself: a
    // place is chosen by the user before Delete Device acts on it.
    const Qt::FocusReason reason = event->reason();
    const int row = currentRow_;
    const int column = currentColumn_;
    const bool keyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                          reason == Qt::ShortcutFocusReason;
    if (keyboard && !editing_ && !(row >= 0 && column >= 0 && model_->IsEditable(row, column))) {
        const int top = row >= 0 ? row : qMax(0, rowAt(0));
        const int first = EditableColumn(top, 0, +1);
        if (first >= 0)
            MoveCurrentCell(top, first);
    }
    viewport()->update();
}

void CMyEditGrid::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

bool CMyEditGrid::focusNextPrevChild(bool next)
{
    // Without an open editor Tab moves between the window's controls.
    return QWidget::focusNextPrevChild(next);
}

void CMyEditGrid::TabMove(bool backwards)
{
    if (!CommitEdit())
        return;
    const int rows = model_->RowCount();
    const int columns = model_->ColumnCount();
    if (rows <= 0 || columns <= 0)
        return;
    int row = qMax(0, currentRow_);
    int column = qMax(0, currentColumn_);
    for (int guard = 0; guard < rows * columns; ++guard) {
        if (backwards) {
            if (--column < 0) {
                column = columns - 1;
                row = row > 0 ? row - 1 : rows - 1;
            }
        } else if (++column >= columns) {
            column = 0;
            row = row < rows - 1 ? row + 1 : 0;
        }
        if (model_->IsEditable(row, column))
            break;
    }
    const bool newRow = row != currentRow_;
    UpdateCell(currentRow_, currentColumn_);
    SetCurrentCell(row, column);
    ScrollCellIntoView(row, column);
    UpdateCell(row, column);
    if (newRow && onItemChanged)
        onItemChanged(row);
}

void CMyEditGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // A scroll moves the painted pixels with the cells, the focus frame on
    // the viewport's edges and the current cell's frame included: drawn anew,
    // no line of them stays behind across a row.
    viewport()->update();
}

bool CMyEditGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Editor()) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool noCtrl = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
            if (noCtrl && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
                TabMove(key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier));
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && watched == editBox_ && editing_) {
            // A context menu of the edit box is not leaving it.
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                QMetaObject::invokeMethod(this, [this, box = QPointer<QLineEdit>(editBox_)] {
                    if (editing_ && box && box == editBox_ && !box->hasFocus())
                        CommitEdit();
                }, Qt::QueuedConnection);
        }
    }
    return QTableView::eventFilter(watched, event);
}
