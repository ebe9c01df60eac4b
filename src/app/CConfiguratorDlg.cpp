#include "app/CConfiguratorDlg.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMoveEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>
#include <utility>

#include "app/CConfiguratorApp.h"
#include "app/AppIcon.h"
#include "app/DialogSeams.h"
#include "app/SimulatedReceiver.h"
#include "protocol/Messages.h"
#include "ui/CMyEditGrid.h"

using zuvo::Answer;
using zuvo::Buttons;
using zuvo::Icon;

namespace {

constexpr int kUnset = -99;
const QString kGroup = QStringLiteral("Settings");
const QString kKeyX = QStringLiteral("Settings/Main X");
const QString kKeyY = QStringLiteral("Settings/Main Y");

// A push button whose text wraps onto several lines to fit its width.
class WrappingButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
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
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            while (font.pointSizeF() > 6 && QFontMetrics(font).horizontalAdvance(word) > area.width())
                font.setPointSizeF(font.pointSizeF() - 0.5);
        }
        painter.setFont(font);
        painter.drawItemText(area,
                             Qt::AlignCenter | Qt::TextWordWrap, palette(), isEnabled(), text,
                             QPalette::ButtonText);
    }
};

QLabel* MakeSunkenText(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Enough of the window lies on some screen to grab its caption.
bool IsReachable(const QRect& frame)
{
    const QRect caption(frame.topLeft(), QSize(frame.width(), 30));
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect common = caption.intersected(screen->availableGeometry());
        if (common.width() >= 50 && common.height() >= 10)
            return true;
    }
    return false;
}

}  // namespace

CConfiguratorDlg::CConfiguratorDlg(StartOptions options, QWidget* parent)
    : QDialog(parent), options_(std::move(options))
{
    if (!options_.dialogs)
        ownDialogs_ = std::make_unique<zuvo::app::WidgetDialogs>();
    dialogs_ = options_.dialogs ? options_.dialogs : ownDialogs_.get();
    core_ = std::make_unique<zuvo::Configurator>(*this, options_.core);
    setObjectName(QStringLiteral("mainWindow"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(zuvo::app::MakeAppIcon());

    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setPointSize(9);
    setFont(font);
    const QFontMetrics fm(font);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    unitX_ = (fm.horizontalAdvance(alphabet) / 26 + 1) / 2;
    unitY_ = fm.height();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildMenus(layout);
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(DialogRect(0, 0, 367, 391).size());
    layout->addWidget(client);
    BuildControls(client);
    ConnectSignals();
    layout->setSizeConstraint(QLayout::SetFixedSize);

    PlaceWindow();
    core_->Initialise();
    relayGrid_->SetCellFontHeight(13);
    deviceGrid_->SetCellFontHeight(13);
    RefreshPortList();
    SelectStoredPort();
    if (options_.simulate)
        StartSimulator();
    Refresh(zuvo::refresh::All);
    initialised_ = true;
    if (!options_.openFile.isEmpty())
        OpenConfigFile(options_.openFile);
    relayGrid_->setFocus(Qt::OtherFocusReason);
}

CConfiguratorDlg::~CConfiguratorDlg()
{
    closing_ = true;
    if (logWindow_)
        delete logWindow_.data();
    // The core goes first: shutting down still talks to this host.
    core_->Shutdown();
    // The grids read the core's tables until they are gone.
    hide();
    delete relayGrid_;
    delete deviceGrid_;
    relayGrid_ = deviceGrid_ = nullptr;
    core_.reset();
    if (waitDialog_)
        zuvo::app::DestroyWaitDialog(waitDialog_);
    simulator_.reset();
    while (busyDepth_-- > 0)
        QApplication::restoreOverrideCursor();
}

QRect CConfiguratorDlg::DialogRect(int x, int y, int w, int h) const
{
    return QRect(x * unitX_ / 4, y * unitY_ / 8, w * unitX_ / 4, h * unitY_ / 8);
}

QString CConfiguratorDlg::SimulatorPort() const
{
    return simulator_ ? QString::fromStdString(simulator_->Port()) : QString();
}

void CConfiguratorDlg::BuildMenus(QLayout* layout)
{
    auto* bar = new QMenuBar(this);
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    newAction_ = file->addAction(QStringLiteral("New config\tCtrl+N"));
    newAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    openAction_ = file->addAction(QStringLiteral("Open config\tCtrl+O"));
    openAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    saveAction_ = file->addAction(QStringLiteral("Save config\tCtrl+S"));
    saveAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveAsAction_ = file->addAction(QStringLiteral("Save config as..."));
    file->addSeparator();
    exitAction_ = file->addAction(QStringLiteral("E&xit\tAlt+F4"));
    for (QAction* action : {newAction_, openAction_, saveAction_})
        action->setShortcutContext(Qt::WindowShortcut);

    QMenu* options = bar->addMenu(QStringLiteral("&Options"));
    connectAction_ = options->addAction(QStringLiteral("&Connect"));
    sendAction_ = options->addAction(QStringLiteral("Send config"));
    options->addSeparator();
    showLogAction_ = options->addAction(QStringLiteral("Show Log"));

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    aboutAction_ = help->addAction(QStringLiteral("&About ZUVO_Configurator..."));
    layout->setMenuBar(bar);
}

void CConfiguratorDlg::BuildControls(QWidget* client)
{
    zuvo::Configurator& core = *core_;
    // Group boxes first, so that the controls lie above them.
    auto* relayGroup = new QGroupBox(QStringLiteral(" Relays (Zones) List "), client);
    relayGroup->setGeometry(DialogRect(4, 34, 359, 87));
    auto* deviceGroup = new QGroupBox(QStringLiteral(" Device List "), client);
    deviceGroup->setGeometry(DialogRect(4, 124, 359, 239));

    // Created in the order of the tab chain.
    relayGrid_ = new CMyEditGrid(core.RelayTable(), client);
    relayGrid_->setObjectName(QStringLiteral("relayTable"));
    relayGrid_->setGeometry(DialogRect(9, 46, 350, 68));
    deviceGrid_ = new CMyEditGrid(core.DeviceTable(), client);
    deviceGrid_->setObjectName(QStringLiteral("deviceTable"));
    deviceGrid_->setGeometry(DialogRect(9, 137, 308, 208));

    auto makeButton = [client](const char* name, const QString& text, QRect rect, bool wrap) {
        QPushButton* button = wrap ? new WrappingButton(text, client) : new QPushButton(text, client);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(rect);
        button->setAutoDefault(false);
        return button;
    };
    learnButton_ = makeButton("learnDevice", QStringLiteral("Learn Device"), DialogRect(320, 136, 40, 26), true);
    deleteButton_ = makeButton("deleteDevice", QStringLiteral("Delete Device"), DialogRect(320, 165, 40, 26), true);
    deleteAllButton_ =
        makeButton("deleteAllDevices", QStringLiteral("Delete All Devices"), DialogRect(320, 195, 40, 26), true);
    setDescriptionButton_ =
        makeButton("setDescription", QStringLiteral("Set Description"), DialogRect(320, 234, 40, 26), true);
    setConfigurationButton_ =
        makeButton("setConfiguration", QStringLiteral("Set Configuration"), DialogRect(120, 366, 126, 21), false);

    portList_ = new PortComboBox(client);
    portList_->setObjectName(QStringLiteral("portList"));
    portList_->setEditable(true);
    portList_->setInsertPolicy(QComboBox::NoInsert);
    portList_->setMaxVisibleItems(10);
    {
        const QRect rect = DialogRect(7, 12, 53, 12);
        const int height = portList_->sizeHint().height();
        portList_->setGeometry(rect.x(), DialogRect(0, 17, 0, 0).y() - height / 2, rect.width(), height);
    }

    connectButton_ = makeButton("connect", QStringLiteral("&Connect"), DialogRect(64, 4, 65, 26), false);
    statusText_ = MakeSunkenText(client, "statusText");
    statusText_->setGeometry(DialogRect(135, 4, 173, 26));
    showLogButton_ = makeButton("showLog", QStringLiteral("Show\n Log"), DialogRect(312, 4, 51, 26), false);
    descriptionText_ = MakeSunkenText(client, "descriptionText");
    descriptionText_->setGeometry(DialogRect(9, 348, 308, 11));

    QWidget* chain[] = {relayGrid_, deviceGrid_, learnButton_, deleteButton_, deleteAllButton_,
                        setDescriptionButton_, setConfigurationButton_, portList_, connectButton_, showLogButton_};
    for (std::size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

template <class F>
void CConfiguratorDlg::Forward(F&& command)
{
    // While the configuration is being sent, nothing may edit or exchange.
    if (closing_ || core_->IsSending())
        return;
    command();
}

void CConfiguratorDlg::ConnectSignals()
{
    zuvo::Configurator* core = core_.get();
    connect(aboutAction_, &QAction::triggered, this, &CConfiguratorDlg::OnAbout);
    connect(portList_, &QComboBox::textActivated, this, &CConfiguratorDlg::OnSelectPort);
    connect(portList_->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (portList_->currentText().trimmed() != selectedPort_)
            OnSelectPort();
    });
    connect(portList_, &PortComboBox::aboutToShowPopup, this, &CConfiguratorDlg::RefreshPortList);
    auto onConnect = [this, core] {
        Forward([this, core] {
            if (!core->IsConnected() && portList_->currentText().trimmed() != selectedPort_)
                OnSelectPort();
            core->OnConnect();
        });
    };
    connect(connectButton_, &QPushButton::clicked, this, onConnect);
    connect(connectAction_, &QAction::triggered, this, onConnect);
    connect(showLogButton_, &QPushButton::clicked, this, &CConfiguratorDlg::OnShowLog);
    connect(showLogAction_, &QAction::triggered, this, &CConfiguratorDlg::OnShowLog);
    connect(learnButton_, &QPushButton::clicked, this, [this, core] { Forward([core] { core->OnLearnDevice(); }); });
    relayGrid_->onChoiceListRequest = [this](int, int) { return OnChoiceListRequest(); };
    connect(deleteButton_, &QPushButton::clicked, this, [this, core] { Forward([core] { core->OnDeleteDevice(); }); });
    auto onSend = [this, core] { Forward([core] { core->OnSetConfiguration(); }); };
    connect(setConfigurationButton_, &QPushButton::clicked, this, onSend);
    connect(sendAction_, &QAction::triggered, this, onSend);
    relayGrid_->onCellChanged = [core](int row, int column) { return core->OnRelayCellChanged(row, column); };
    deviceGrid_->onCellChanged = [core](int row, int column) { return core->OnDeviceCellChanged(row, column); };
    connect(deleteAllButton_, &QPushButton::clicked, this,
            [this, core] { Forward([core] { core->OnDeleteAllDevices(); }); });
    connect(setDescriptionButton_, &QPushButton::clicked, this,
            [this, core] { Forward([core] { core->OnSetDescription(); }); });
    connect(newAction_, &QAction::triggered, this, [this, core] { Forward([core] { core->OnNewConfig(); }); });
    connect(openAction_, &QAction::triggered, this, [this, core] { Forward([core] { core->OnOpenConfig(); }); });
    connect(saveAction_, &QAction::triggered, this, [this, core] { Forward([core] { core->OnSaveConfig(); }); });
    connect(saveAsAction_, &QAction::triggered, this, [this, core] { Forward([core] { core->OnSaveConfigAs(); }); });
    deviceGrid_->onItemChanged = [core](int row) { core->OnPlaceSelected(row); };
    connect(exitAction_, &QAction::triggered, this, &CConfiguratorDlg::OnEscapeKey);
}

// --- Position ------------------------------------------------------------------

void CConfiguratorDlg::PlaceWindow()
{
    auto settings = CConfiguratorApp::Settings();
    const int x = settings->value(kKeyX, kUnset).toInt();
    const int y = settings->value(kKeyY, kUnset).toInt();
    adjustSize();
    const QSize size = sizeHint().expandedTo(this->size());
    const bool stored = !(x == kUnset && y == kUnset);
    // A position stored on a screen that is gone would leave the window
    // where nobody can reach it.
    if (stored && IsReachable(QRect(QPoint(x, y), size))) {
        move(x, y);
        return;
    }
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void CConfiguratorDlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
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
    const QRect frame = frameGeometry();
    auto settings = CConfiguratorApp::Settings();
    settings->setValue(kKeyX, frame.left());
    settings->setValue(kKeyY, frame.top());
}

// --- Commands ----------------------------------------------------------------------

QStringList CConfiguratorDlg::OnChoiceListRequest() const
{
    QStringList items;
    for (std::string_view name : zuvo::kRelayModeNames)
        items << QString::fromUtf8(name.data(), static_cast<int>(name.size()));
    return items;
}

void CConfiguratorDlg::OnShowLog()
{
    if (zuvo::app::IsLogWindowReady(logWindow_)) {
        logWindow_->show();
        logWindow_->raise();
        logWindow_->activateWindow();
        return;
    }
    if (logWindow_)
        delete logWindow_.data();
    logWindow_ = zuvo::app::CreateLogWindow(this, *core_);
}

void CConfiguratorDlg::OnAbout()
{
    zuvo::app::ShowAboutDialog(this);
}

void CConfiguratorDlg::OpenConfigFile(const QString& path)
{
    // The open command runs as from the menu; its file choice is already made.
    zuvo::app::GivenOpenFile given(*dialogs_, QFileInfo(path).absoluteFilePath().toStdString());
    zuvo::app::UserDialogs* const dialogs = std::exchange(dialogs_, &given);
    Forward([this] { core_->OnOpenConfig(); });
    dialogs_ = dialogs;
}

void CConfiguratorDlg::OnEnterKey()
{
    if (deviceGrid_->IsEditing()) {
        deviceGrid_->CommitEdit();
        return;
    }
    if (relayGrid_->IsEditing()) {
        relayGrid_->CommitEdit();
        return;
    }
    QWidget* focus = focusWidget();
    if (focus == deviceGrid_)
        deviceGrid_->BeginEdit(0);
    else if (focus == relayGrid_)
        relayGrid_->BeginEdit(0);
}

void CConfiguratorDlg::OnEscapeKey()
{
    if (deviceGrid_->IsEditing()) {
        deviceGrid_->CancelEdit();
        return;
    }
    if (relayGrid_->IsEditing()) {
        relayGrid_->CancelEdit();
        return;
    }
    CloseProgram();
}

void CConfiguratorDlg::CloseProgram()
{
    // A send under way finishes first; leaving in its middle would leave the
    // receiver half written.
    if (closing_ || core_->IsSending())
        return;
    if (core_->IsConnected() && core_->IsChanged()) {
        switch (ShowMessage(zuvo::kChangedQuestion, "Confirmation", Buttons::YesNoCancel, Icon::Question)) {
        case Answer::Cancel:
            return;
        case Answer::Yes:
            core_->SendConfiguration();
            break;
        default:
            break;
        }
        if (closing_)
            return;
    }
    closing_ = true;
    if (logWindow_)
        delete logWindow_.data();
    // Disconnecting here also ends a wait that the close interrupted.
    core_->Shutdown();
    QDialog::done(QDialog::Rejected);
}

void CConfiguratorDlg::reject()
{
    OnEscapeKey();
}

void CConfiguratorDlg::accept()
{
    // Enter never closes the window.
}

void CConfiguratorDlg::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(event->modifiers() & ~Qt::KeypadModifier)) {
        OnEnterKey();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
