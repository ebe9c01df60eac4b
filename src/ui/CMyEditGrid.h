// A table whose cells the user edits in place: an edit box for Text cells, a
// drop-down list for Choice cells, one-step toggles for Check and Option
// cells. The cells come from a grid model over the core's configuration;
// every change, or attempt, goes to the model, whose rules answer.
#pragma once

#include <QFont>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <vector>

#include "ui/GridModel.h"

class QComboBox;
class QLineEdit;

class CMyEditGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 22;
    static constexpr int kHotStripWidth = 20;
    static constexpr int kChoiceItemHeight = 15;
    static constexpr int kChoiceTotalHeight = 200;
    // Rows a grid that scrolls keeps in view however small its window.
    static constexpr int kMinimumRows = 4;

    // Takes the model over as its child.
    explicit CMyEditGrid(zuvo::ui::GridModel* model, QWidget* parent = nullptr);
    ~CMyEditGrid() override;

    zuvo::ui::GridModel* Model() const { return model_; }

    // The current cell (-1: none), which the user moves with mouse and keys.
    int CurrentRow() const { return currentRow_; }
    int CurrentColumn() const { return currentColumn_; }
    void SetCurrentCell(int row, int column);

    // The owner's list for a Choice cell. Unset: lists are empty.
    std::function<QStringList(int row, int column)> onChoiceListRequest;
    // The keyboard moved the current cell, or a click picked a row (-1: none).
    std::function<void(int row)> onItemChanged;

    // Character height in pixels of the cell font (the edit box uses it too).
    void SetCellFontHeight(int pixels);
    const QFont& CellFont() const { return cellFont_; }
    const QFont& ChoiceFont() const { return choiceFont_; }

    bool IsEditing() const { return editing_; }
    QWidget* Editor() const;

    // at_end 1: a typed character started the edit, the caret goes behind the text.
    void BeginEdit(int atEnd);
    bool CommitEdit();
    void CancelEdit();

    // Makes a cell current the way a keyboard move does (redraw, scroll,
    // item-changed notice).
    void MoveCurrentCell(int row, int column);
    // The cell's rectangle in viewport coordinates.
    QRect CellRect(int row, int column) const;
    // Draws the cells again after the core changed the configuration.
    void Sync();

    // --- Size (GridGeometry.cpp) ------------------------------------------------
    // The grid's size is its whole table (every row and column, header,
    // frame) and it never scrolls: for a table of a few rows.
    void SetFitToContents(bool fit);
    // The size the owner's layout starts from (a scrolling grid).
    void SetPreferredSize(QSize size)
    {
        preferred_ = size;
        updateGeometry();
    }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Every column at its base width, the header and the frame.
    QSize ContentSize() const;
    // A column's width before the grid spreads its columns over a wider
    // grid: the table's, or more where the heading or a text needs it.
    int BaseColumnWidth(int column) const;
    // True while the keys go to this grid: it draws a frame in the
    // highlight colour around its cells.
    bool HasFocusFrame() const;
    // The first editable column of row from column on, going by step (+1 or
    // -1); -1 when there is none.
    int EditableColumn(int row, int from, int step) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void MeasureColumns();
    // Passes the current cell to the view's current index.
    void MirrorCurrentCell();
    void EnsureColumnsMeasured() const;
    void ApplyColumnLayout();
    // The ground below the rows and the header, from the theme's palette.
    void ApplyThemeColors();
    void OnCharInput(QChar ch);
    void TabMove(bool backwards);
    void PostBeginEdit();
    bool InHotArea(int row, int column, const QPoint& pos) const;
    // After an edit went to the model: the rules may have changed any cell.
    void AfterEdit();
    void UpdateCell(int row, int column);
    void ScrollCellIntoView(int row, int column);
    int VisibleRowCount() const;

    zuvo::ui::GridModel* model_;
    int currentRow_ = -1;
    int currentColumn_ = -1;
    QFont cellFont_;
    QFont choiceFont_;
    QPointer<QLineEdit> editBox_;
    QPointer<QComboBox> choiceBox_;
    bool editing_ = false;
    bool choicePicked_ = false;
    QString pendingText_;
    // Each column's width for its texts; measured when first needed.
    mutable std::vector<int> baseWidths_;
    mutable bool columnsMeasured_ = false;
    bool fitToContents_ = false;
    QSize preferred_;
};
