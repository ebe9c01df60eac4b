// The main window's controls in layouts that follow the window's size, and
// its place on the screen: the first size is the dialog's designed one, both
// it and a stored place or size are fitted onto the screen.
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMoveEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <QVBoxLayout>

#include "app/CConfiguratorApp.h"
#include "app/CoreFeeds.h"
#include "app/CConfiguratorDlg.h"
#include "app/PortSelector.h"
#include "ui/AccessKeys.h"
#include "ui/CMyEditGrid.h"
#include "ui/TableModels.h"
#include "ui/ElidingLabel.h"
#include "ui/ScreenFit.h"

namespace {

constexpr int kUnset = -99;
// Character height in pixels of both tables' cells.
constexpr int kCellFontHeight = 13;
const QString kKeyX = QStringLiteral("Settings/Main X");
const QString kKeyY = QStringLiteral("Settings/Main Y");
const QString kKeyWidth = QStringLiteral("Settings/Main CX");
const QString kKeyHeight = QStringLiteral("Settings/Main CY");

// A push button of the dialog's designed size, which on a short window
// shrinks to what its text needs; a wrapping one breaks its text onto lines
// to fit its width.
class DialogButton : public QPushButton {
public:
    DialogButton(const QString& text, QWidget* parent, QSize designed, bool wrap)
        : QPushButton(text, parent), designed_(designed), wrap_(wrap)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        setMaximumHeight(designed.height());
    }

    QSize sizeHint() const override
    {
        // A style's larger text makes it larger than designed.
        return wrap_ ? designed_ : designed_.expandedTo(QPushButton::sizeHint());
    }
    QSize minimumSizeHint() const override
    {
        const int lines = wrap_ ? 2 : static_cast<int>(text().count(QLatin1Char('\n'))) + 1;
        const int needed = lines * fontMetrics().lineSpacing() + 8;
        return {sizeHint().width(), std::min(designed_.height(), needed)};
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!wrap_) {
            QPushButton::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString text = option.text;
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        const int shift = isDown() ? 1 : 0;
        const QRect area = rect().adjusted(2 + shift, 2 + shift, -2 + shift, -2 + shift);
        // A word wider than the button gets a smaller font rather than a cut.
        QFont font = this->font();
        QString plain = text;
        plain.remove(QLatin1Char('&'));  // the access key's mark takes no room
        for (const QString& word : plain.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            while (font.pointSizeF() > 6 && QFontMetrics(font).horizontalAdvance(word) > area.width())
                font.setPointSizeF(font.pointSizeF() - 0.5);
        }
        painter.setFont(font);
        painter.drawItemText(area, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, palette(), isEnabled(),
                             text, QPalette::ButtonText);
    }

private:
    QSize designed_;
    bool wrap_;
};

// Holds the controls; on a window smaller than they need (a large scale on
// a small screen) they scroll rather than being cut off.
class ClientScroller : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // The controls' own size; a scroll area would cap it.
    QSize sizeHint() const override
    {
        const int frame = 2 * frameWidth();
        return widget() ? widget()->sizeHint() + QSize(frame, frame) : QScrollArea::sizeHint();
    }
    // What the controls need, as far as the screen has room for it.
    QSize minimumSizeHint() const override
    {
        const int frame = 2 * frameWidth();
        const QSize least = widget() ? widget()->minimumSizeHint() + QSize(frame, frame) : QSize();
        const QScreen* screen = this->screen();
        if (!screen)
            return least;
        const QLayout* outer = window()->layout();
        const int menu = outer && outer->menuBar() ? outer->menuBar()->sizeHint().height() : 0;
        const QSize room =
            screen->availableGeometry().size().shrunkBy(zuvo::ui::FrameMargins(window())) - QSize(0, menu);
        return least.boundedTo(room);
    }
};

template <class Label = QLabel>
Label* MakeSunkenText(QWidget* parent, const char* name)
{
    auto* label = new Label(parent);
    label->setObjectName(QLatin1String(name));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

void CConfiguratorDlg::BuildControls(QWidget* client)
{
    zuvo::Configurator& core = *core_;
    auto units = [this](int w, int h) { return DialogRect(0, 0, w, h).size(); };
    auto makeButton = [client, units](const char* name, const QString& text, QSize size, bool wrap) {
        auto* button = new DialogButton(text, client, units(size.width(), size.height()), wrap);
        button->setObjectName(QLatin1String(name));
        button->setAutoDefault(false);
        return static_cast<QPushButton*>(button);
    };

    // Created in the order of the tab chain.
    auto* relayGroup = new QGroupBox(QStringLiteral(" Relays (Zones) List "), client);
    relayGrid_ = new CMyEditGrid(new zuvo::ui::RelayTableModel(zuvo::app::TableFeedOf(core, *history_)), relayGroup);
    // The cell font is set up before anything measures or draws a cell.
    relayGrid_->SetCellFontHeight(kCellFontHeight);
    relayGrid_->setObjectName(QStringLiteral("relayTable"));
    relayGrid_->setAccessibleName(QStringLiteral("Relay outputs"));
    relayGrid_->SetFitToContents(true);
    auto* deviceGroup = new QGroupBox(QStringLiteral(" Device List "), client);
    deviceGrid_ = new CMyEditGrid(new zuvo::ui::DeviceTableModel(zuvo::app::TableFeedOf(core, *history_)), deviceGroup);
    deviceGrid_->SetCellFontHeight(kCellFontHeight);
    deviceGrid_->setObjectName(QStringLiteral("deviceTable"));
    deviceGrid_->setAccessibleName(QStringLiteral("Devices"));
    deviceGrid_->SetPreferredSize(units(308, 208));

    // Access keys clear of the menu bar's (File, Edit, Options, Help) and of
    // Connect / Disconnect.
    learnButton_ = makeButton("learnDevice", zuvo::ui::WithAccessKey(QStringLiteral("Learn Device"), QLatin1Char('L')), {40, 26}, true);
    learnButton_->setToolTip(QStringLiteral("Learn a new radio device onto the selected place"));
    deleteButton_ = makeButton("deleteDevice", QStringLiteral("Delete De&vice"), {40, 26}, true);
    deleteButton_->setToolTip(QStringLiteral("Remove the device from the selected place"));
    deleteAllButton_ = makeButton("deleteAllDevices", QStringLiteral("Delete &All Devices"), {40, 26}, true);
    deleteAllButton_->setToolTip(QStringLiteral("Remove every device from every place"));
    setDescriptionButton_ = makeButton("setDescription", QStringLiteral("Set Descr&iption"), {40, 26}, true);
    setDescriptionButton_->setToolTip(QStringLiteral("Edit the description of the selected place"));
    setConfigurationButton_ =
        makeButton("setConfiguration", QStringLiteral("&Set Configuration"), {126, 21}, false);
    setConfigurationButton_->setToolTip(QStringLiteral("Send the whole configuration to the receiver"));

    ports_ = new zuvo::app::PortSelector(client);
    connectButton_ = makeButton("connect", QStringLiteral("&Connect"), {65, 26}, false);
    connectButton_->setToolTip(QStringLiteral("Open the port and read the receiver's configuration, or close it"));
    // A long port name is cut, never widening the window.
    auto* status = MakeSunkenText<zuvo::ui::ElidingLabel>(client, "statusText");
    status->SetKeepsLines(true);
    statusText_ = status;
    // Three lines of status whatever the font (a site's name above the
    // line's two); the width shares what is left.
    statusText_->setMinimumSize(units(100, 0).width(), statusText_->fontMetrics().lineSpacing() * 3 + 6);
    statusText_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    showLogButton_ = makeButton("showLog", QStringLiteral("Sho&w\n Log"), {51, 26}, false);
    showLogButton_->setAccessibleName(QStringLiteral("Show Log"));
    showLogButton_->setToolTip(QStringLiteral("Show every frame exchanged with the receiver"));
    // A long description is cut to the table's width, never widening the window.
    descriptionText_ = MakeSunkenText<zuvo::ui::ElidingLabel>(deviceGroup, "descriptionText");
    descriptionText_->setMinimumHeight(std::max(units(0, 11).height(), descriptionText_->sizeHint().height()));

    const int gap = units(3, 3).width();
    auto* layout = new QVBoxLayout(client);
    const QSize margin = units(4, 4);
    layout->setContentsMargins(margin.width(), margin.height(), margin.width(), margin.height());
    layout->setSpacing(units(0, 3).height());

    auto* top = new QHBoxLayout;
    top->setSpacing(gap * 2);
    top->addWidget(ports_, 0, Qt::AlignVCenter);
    top->addWidget(connectButton_);
    top->addWidget(statusText_, 1);
    top->addWidget(showLogButton_);
    layout->addLayout(top);

    auto* relayLayout = new QVBoxLayout(relayGroup);
    relayLayout->addWidget(relayGrid_);
    layout->addWidget(relayGroup);

    auto* deviceLayout = new QGridLayout(deviceGroup);
    deviceLayout->setHorizontalSpacing(gap);
    deviceLayout->setVerticalSpacing(gap);
    deviceLayout->addWidget(deviceGrid_, 0, 0);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(gap);
    for (QPushButton* button : {learnButton_, deleteButton_, deleteAllButton_})
        buttons->addWidget(button);
    buttons->addSpacing(units(0, 10).height());
    buttons->addWidget(setDescriptionButton_);
    buttons->addStretch(1);
    deviceLayout->addLayout(buttons, 0, 1);
    deviceLayout->addWidget(descriptionText_, 1, 0);
    deviceLayout->setRowStretch(0, 1);
    deviceLayout->setColumnStretch(0, 1);
    layout->addWidget(deviceGroup, 1);

    layout->addWidget(setConfigurationButton_, 0, Qt::AlignHCenter);

    auto* scroller = new ClientScroller(this);
    scroller_ = scroller;
    scroller->setObjectName(QStringLiteral("clientScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);  // the tab chain goes from control to control
    scroller->setWidgetResizable(true);
    if (QLayout* outer = this->layout())
        delete outer->replaceWidget(client, scroller);
    scroller->setWidget(client);

    QWidget* chain[] = {relayGrid_, deviceGrid_, learnButton_, deleteButton_, deleteAllButton_,
                        setDescriptionButton_, setConfigurationButton_, ports_->Box(), connectButton_, showLogButton_};
    for (std::size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

// --- Position and size ------------------------------------------------------------

void CConfiguratorDlg::PlaceWindow()
{
    auto settings = CConfiguratorApp::Settings();
    const int x = settings->value(kKeyX, kUnset).toInt();
    const int y = settings->value(kKeyY, kUnset).toInt();
    const int width = settings->value(kKeyWidth, 0).toInt();
    const int height = settings->value(kKeyHeight, 0).toInt();
    adjustSize();
    QRect frame(QPoint(0, 0), sizeHint().grownBy(zuvo::ui::FrameMargins(this)));
    // A stored outer size, never below what the controls need.
    if (width > 0 && height > 0)
        frame.setSize(QSize(width, height).expandedTo(minimumSizeHint()));
    if (x != kUnset || y != kUnset) {
        frame.moveTopLeft(QPoint(x, y));
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        frame.moveCenter(screen->availableGeometry().center());
    }
    zuvo::ui::PlaceOnScreen(this, frame);
    zuvo::ui::RefitWhenShown(this);
}

void CConfiguratorDlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    OnWindowMoved();
}

void CConfiguratorDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    OnWindowMoved();
}

void CConfiguratorDlg::OnWindowMoved()
{
    if (!initialised_ || !isVisible())
        return;
    if (firstMove_) {
        firstMove_ = false;
        return;
    }
    geometryPending_ = true;
    if (!geometryTimer_) {
        geometryTimer_ = new QTimer(this);
        geometryTimer_->setSingleShot(true);
        geometryTimer_->setInterval(500);
        connect(geometryTimer_, &QTimer::timeout, this, &CConfiguratorDlg::StoreGeometry);
    }
    geometryTimer_->start();
}

void CConfiguratorDlg::StoreGeometry()
{
    if (!geometryPending_)
        return;
    geometryPending_ = false;
    const QRect frame = frameGeometry();
    auto settings = CConfiguratorApp::Settings();
    settings->setValue(kKeyX, frame.left());
    settings->setValue(kKeyY, frame.top());
    settings->setValue(kKeyWidth, frame.width());
    settings->setValue(kKeyHeight, frame.height());
}
