// A one-line label whose text never sets its width: a text longer than the
// room it is given ends in "..." and is shown whole as the tooltip. The
// label keeps the whole text, so a screen reader reads all of it.
#pragma once

#include <QLabel>

namespace zuvo::ui {

class ElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The text as drawn in the present width.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void UpdateToolTip();
};

}  // namespace zuvo::ui
