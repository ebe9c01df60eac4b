// A label whose text never sets its width: a line longer than the room it
// is given ends in "..." and the text is shown whole as the tooltip. The
// label keeps the whole text, so a screen reader reads all of it. One line
// by default; a label that keeps its lines cuts each of them.
#pragma once

#include <QLabel>

namespace zuvo::ui {

class ElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget* parent = nullptr);

    // Line breaks stay breaks instead of reading as spaces.
    void SetKeepsLines(bool keeps);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The text as drawn in the present width.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The text as it reads when nothing needs cutting.
    QString WholeText() const;
    void UpdateToolTip();

    bool keepsLines_ = false;
};

// Names a label that shows a value after what it holds, with the value on
// one line ("Status: Connected to ttyUSB0"), or what alone while it is empty:
// a screen reader says both, and never a bare value or a line break.
// Called again whenever the label's text changes.
void NameAfterValue(QLabel* label, const QString& what);

}  // namespace zuvo::ui
