// The installer's commands in the main window: the send read back, the
// comparisons, finding the receiver's port, the report.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <sys/stat.h>

#include "GuiTestSupport.h"
#include "app/CConfiguratorApp.h"
#include "app/CompareDlg.h"
#include "app/InstallerTools.h"
#include "sim/Receiver.h"

using namespace guitest;
using zuvo::Answer;
using zuvo::app::CompareDlg;

namespace {

// The site file that most tests load, with CRLF line endings: two places, their descriptions, and
// relay R1. The report test expects both places to export as active, with 001 on output R1 and
// supervised, and 002 on output R3 and not supervised.
const char* const kSiteFile =
    "[Devices]\r\n001=4A12F0,1,0,1,0,0,0,0,1\r\n002=612A4F.2,1,0,0,0,1,0,0,0\r\n"
    "[Device Descriptions]\r\n001=Kitchen door\r\n002=Hall smoke detector\r\n"
    "[Relays]\r\nR1=1,Open/Close,5 sec,60 min\r\n";

// Every test starts with empty stored settings. That way verify-after-sending begins at its
// default and the report details carry nothing over from an earlier run.
class InstallerToolsTest : public WindowTest {
protected:
    void SetUp() override
    {
        auto settings = CConfiguratorApp::Settings();
        // Clearing and then syncing writes the empty state out before the window reads its
        // settings.
        settings->clear();
        settings->sync();
    }

    // Returns a reference, so it is only valid while window_ holds an open window.
    zuvo::app::InstallerTools& Tools() { return *window_->Tools(); }

    // Files go into logDir_, and the path comes back as std::string because that is the form the
    // dialog queues take. A failed open is reported but does not stop the test.
    std::string WriteFile(const QString& name, const char* text)
    {
        const QString path = logDir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path.toStdString();
    }

    // The rows of the comparison dialog shown last: "where field here|there".
    std::vector<std::string> DialogRows()
    {
        std::vector<std::string> rows;
        // Returns a single "(no dialog)" row instead of failing, so a missing dialog shows up in
        // the comparison's message and nothing is dereferenced through null.
        CompareDlg* dialog = Tools().LastCompareDialog();
        if (!dialog)
            return {"(no dialog)"};
        QTableWidget* table = dialog->Table();
        // Columns 0–2 are joined with spaces and column 3 follows a '|'. For example, place 001,
        // field ID, sent 4A12F0 and read 000000 gives "001 ID 4A12F0|000000".
        for (int row = 0; row < table->rowCount(); ++row)
            rows.push_back((table->item(row, 0)->text() + QLatin1Char(' ') + table->item(row, 1)->text() +
                            QLatin1Char(' ') + table->item(row, 2)->text() + QLatin1Char('|') +
                            table->item(row, 3)->text())
                               .toStdString());
        return rows;
    }

    void SetConfiguration()
    {
        // The confirmation question takes its reply from this queue, so the Yes must be queued
        // before the click. Settle then lets the send and any read-back finish.
        dialogs_.answers.push_back(Answer::Yes);
        Peer::SendButton(*window_)->click();
        Settle();
    }
};

TEST_F(InstallerToolsTest, SetConfigurationReadsBackWhenVerifying)
{
    struct Case {
        bool verify;
        std::vector<std::string> boxes;
        QString status;  // its first line
    };
    // With verifying on, a second box reports success. With it off, only the question appears, and
    // the status alone tells how the send ended.
    const Case cases[] = {
        {true, {"Now whole configuration will send to ZUVO.\n\nContinue?", "Configuration sent and verified."},
         QStringLiteral("Configuration sent and verified")},
        // Off: the send as it always was, its question alone; the status tells how it ended.
        {false, {"Now whole configuration will send to ZUVO.\n\nContinue?"},
         QStringLiteral("Configuration sent (not verified)")},
    };
    OpenConnected();
    // Checked before the loop changes it, because the fixture cleared the settings.
    EXPECT_TRUE(Tools().VerifyAfterSending());  // on by default
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verify);
        Tools().SetVerifyAfterSending(c.verify);
        // Cleared on each pass, so the boxes compared belong to this send only.
        dialogs_.boxes.clear();
        SetPlaceField(0, zuvo::PlaceField::Id, "4A12F0");
        SetPlaceField(0, zuvo::PlaceField::Active, "1");
        SetConfiguration();
        std::vector<std::string> texts;
        for (const auto& box : dialogs_.boxes)
            texts.push_back(box.text);
        EXPECT_EQ(texts, c.boxes);
        EXPECT_EQ(Cell(Devices(), 0, 1), "4A12F0");
        const QString status = StatusLabel()->text();
        // The status has two lines: the outcome of the send first, then the connection line.
        EXPECT_EQ(status.section(QLatin1Char('\n'), 0, 0), c.status) << status.toStdString();
        EXPECT_TRUE(status.section(QLatin1Char('\n'), 1).startsWith(QStringLiteral("Connected via ")))
            << status.toStdString();
    }
    // An edit makes the note history.
    window_->Core().OnEdit(zuvo::edit::SetDeviceId{0, "4A12F1"});
    // After the edit the first line is empty, so the text begins with the newline before the
    // connection line.
    EXPECT_TRUE(StatusLabel()->text().startsWith(QLatin1Char('\n')));
    // Stored in the settings.
    EXPECT_FALSE(CConfiguratorApp::Settings()->value(QStringLiteral("Settings/Verify after sending")).toBool());
}

// The receiver runs with a fault option under which place 001 reads back with ID 000000 and
// inactive. The verification dialog must then list exactly those two differences.
TEST_F(InstallerToolsTest, SetConfigurationListsWhatTheReceiverDidNotTake)
{
    zuvo::sim::ReceiverOptions options;
    options.faults.ignoreList = 0;
    zuvo::sim::Receiver receiver(options);
    const zuvo::Status started = receiver.Start();
    ASSERT_TRUE(started.Ok()) << started.text;
    OpenConnectedTo(receiver.PortPath());

    SetPlaceField(0, zuvo::PlaceField::Id, "4A12F0");
    SetPlaceField(0, zuvo::PlaceField::Active, "1");
    SetConfiguration();
    // The dialog only appears after the read-back that follows the send, so the test waits for it
    // rather than checking at once.
    ASSERT_TRUE(WaitUntil([this] { return Tools().LastCompareDialog() != nullptr; }));
    EXPECT_EQ(DialogRows(), (std::vector<std::string>{"001 ID 4A12F0|000000", "001 Active Yes|No"}));
    EXPECT_EQ(Tools().LastCompareDialog()->windowTitle(), QStringLiteral("Verification"));
    // The tables keep what was sent.
    EXPECT_EQ(Cell(Devices(), 0, 1), "4A12F0");
}

TEST_F(InstallerToolsTest, ComparesWithTheReceiverAndWithAFile)
{
    OpenConnected();
    const std::string site = WriteFile(QStringLiteral("site.zuvo"), kSiteFile);
    window_->OpenConfigFile(QString::fromStdString(site));
    Settle();

    // Against the receiver (empty): the places and the relay setting the file brought.
    Tools().CompareWithReceiver();
    // The receiver read-out is asynchronous, unlike the file comparison below, which is checked
    // straight away.
    ASSERT_TRUE(WaitUntil([this] { return Tools().LastCompareDialog() != nullptr; }));
    const std::vector<std::string> receiverRows = DialogRows();
    // Only these rows are looked for, because an empty receiver can differ in many more fields
    // than the file sets.
    for (const char* row : {"001 ID 4A12F0|000000", "002 ID 612A4F.2|000000", "R1 Relay Mode Open/Close|Not Active"})
        EXPECT_NE(std::find(receiverRows.begin(), receiverRows.end(), row), receiverRows.end()) << row;
    // The tables were not touched by the read-out.
    EXPECT_EQ(Cell(Devices(), 0, 1), "4A12F0");
    EXPECT_EQ(Cell(Relays(), 1, 1), "Open/Close");

    struct FileCase {
        const char* name;
        const char* text;
        std::vector<std::string> rows;
    };
    // The same file must give no rows, a "No differences" summary and a hidden table. The changed
    // file gives one description row and one relay-mode row.
    const FileCase files[] = {
        {"the same", kSiteFile, {}},
        {"changed",
         "[Devices]\r\n001=4A12F0,1,0,1,0,0,0,0,1\r\n002=612A4F.2,1,0,0,0,1,0,0,0\r\n"
         "[Device Descriptions]\r\n001=Back door\r\n002=Hall smoke detector\r\n"
         "[Relays]\r\nR1=1,Toggle,5 sec,60 min\r\n",
         {"001 Description Kitchen door|Back door", "R1 Relay Mode Open/Close|Toggle"}},
    };
    for (const FileCase& c : files) {
        SCOPED_TRACE(c.name);
        // Answers the open-file dialog. Each pass writes a new other.zuvo over the last one.
        dialogs_.openChoices.push_back(WriteFile(QStringLiteral("other.zuvo"), c.text));
        Tools().CompareWithFile();
        ASSERT_TRUE(Tools().LastCompareDialog());
        EXPECT_EQ(DialogRows(), c.rows);
        EXPECT_EQ(Tools().LastCompareDialog()->windowTitle(), QStringLiteral("Compare with File"));
        EXPECT_EQ(Tools().LastCompareDialog()->Summary()->text().contains(QStringLiteral("No differences")),
                  c.rows.empty());
        EXPECT_EQ(Tools().LastCompareDialog()->Table()->isVisibleTo(Tools().LastCompareDialog()), !c.rows.empty());
    }
    // Comparing with a file leaves the loaded tables as they were.
    EXPECT_EQ(Cell(Relays(), 1, 1), "Open/Close");
}

TEST_F(InstallerToolsTest, FindReceiverSelectsThePortThatAnswers)
{
    Open(true);
    const QString simulated = window_->SimulatorPort();
    // A port that does not exist is chosen, so a passing test shows the search moved the selection
    // to the simulated port.
    ChoosePort(QStringLiteral("/dev/ttyNOTHERE"));
    // The ports are asked in the background; the window stays drawn meanwhile.
    QSignalSpy done(&Tools(), &zuvo::app::InstallerTools::searchFinished);
    Tools().FindReceiver();
    // Checked right after the call, which shows that FindReceiver returns before the search ends
    // and puts up a wait dialog.
    EXPECT_TRUE(Tools().Searching());
    EXPECT_NE(WaitDialog(), nullptr);
    // Meanwhile the window takes no command: a connect to the port typed would fail in a box.
    const auto boxes = dialogs_.boxes.size();
    // A connect while searching would raise an error box for the bad port, so an unchanged box
    // count shows the command was ignored.
    window_->OnConnectCommand();
    EXPECT_EQ(dialogs_.boxes.size(), boxes);
    // Bounds the search to 30 seconds.
    ASSERT_TRUE(done.wait(30000));
    EXPECT_EQ(PortBox()->currentText(), simulated);
    EXPECT_EQ(window_->Core().Port(), simulated.toStdString());
    ASSERT_FALSE(dialogs_.boxes.empty());
    EXPECT_NE(dialogs_.boxes.back().text.find("Receiver found on " + simulated.toStdString() + " (ZUVO ver. 1.3 / 2.0)"),
              std::string::npos)
        << dialogs_.boxes.back().text;
    // The wait dialog is gone once the search has finished.
    EXPECT_EQ(WaitDialog(), nullptr);
}

TEST_F(InstallerToolsTest, ReportHoldsTheZoneListAndTheRelays)
{
    Open(false);
    window_->OpenConfigFile(QString::fromStdString(WriteFile(QStringLiteral("site.zuvo"), kSiteFile)));
    Settle();

    const QString csv = logDir_.filePath(QStringLiteral("zones.csv"));
    dialogs_.saveChoices.push_back(csv.toStdString());
    // With no relay flag set, the export writes only the zone list.
    Tools().OnExportReport();
    QFile csvFile(csv);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(csvFile.readAll().toStdString(),
              "Place,Device ID,Description,Active,Output,Supervision\r\n"
              "001,4A12F0,Kitchen door,Yes,R1,Yes\r\n002,612A4F.2,Hall smoke detector,Yes,R3,No\r\n");

    // The relay table after the zone list, when asked for.
    const QString both = logDir_.filePath(QStringLiteral("zones and relays.csv"));
    dialogs_.saveChoices.push_back(both.toStdString());
    // Reset straight after the export so the later exports write the zone list only again.
    dialogs_.reportRelayTable = true;
    Tools().OnExportReport();
    dialogs_.reportRelayTable = false;
    QFile bothFile(both);
    ASSERT_TRUE(bothFile.open(QIODevice::ReadOnly));
    // A blank line separates the tables. Outputs not set in the file come out as Not Active with
    // 250 sec and 250 min.
    EXPECT_EQ(bothFile.readAll().toStdString(),
              "Place,Device ID,Description,Active,Output,Supervision\r\n"
              "001,4A12F0,Kitchen door,Yes,R1,Yes\r\n002,612A4F.2,Hall smoke detector,Yes,R3,No\r\n"
              "\r\n"
              "Output,Normally Open,Relay Mode,Momentary Time,Supervision Time\r\n"
              "R1,Yes,Open/Close,5 sec,60 min\r\nR2,No,Not Active,250 sec,250 min\r\n"
              "R3,No,Not Active,250 sec,250 min\r\nR4,No,Not Active,250 sec,250 min\r\n"
              "TRBL,No,Not Active,250 sec,250 min\r\n");

    // A FIFO nobody reads is refused with a box rather than waited on.
    const QString fifo = logDir_.filePath(QStringLiteral("fifo.csv"));
    // A FIFO that no one reads from would block a plain write. The export must refuse it with a
    // message instead.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const auto boxes = dialogs_.boxes.size();
    dialogs_.saveChoices.push_back(fifo.toStdString());
    Tools().OnExportReport();
    // Exactly one new box appears, and its text names the reason.
    ASSERT_EQ(dialogs_.boxes.size(), boxes + 1);
    EXPECT_NE(dialogs_.boxes.back().text.find("not a regular file"), std::string::npos) << dialogs_.boxes.back().text;

    // The .pdf name alone makes the same command produce a PDF.
    const QString pdf = logDir_.filePath(QStringLiteral("report.pdf"));
    dialogs_.saveChoices.push_back(pdf.toStdString());
    Tools().OnExportReport();
    ASSERT_TRUE(QFile::exists(pdf));
    const std::optional<QStringList> pages = PdfPages(pdf, {QStringLiteral("-layout")});
    // The PDF is checked through pdftotext, so the test needs poppler-utils.
    ASSERT_TRUE(pages) << "pdftotext (poppler-utils) could not read the PDF back";
    const std::string text = pages->join(QLatin1Char('\n')).toStdString();
    // "2 places in use" counts the two places in the devices section of the site file.
    for (const char* expected : {"site.zuvo", "Zones (2 places in use)", "4A12F0", "Kitchen door", "612A4F.2",
                                 "Hall smoke detector", "Relays", "Open/Close", "Momentary Time"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST_F(InstallerToolsTest, ReportTitleBlockIsEnteredRememberedAndPrintedAsExported)
{
    Open(false);
    window_->OpenConfigFile(QString::fromStdString(WriteFile(QStringLiteral("site.zuvo"), kSiteFile)));
    Settle();
    const zuvo::app::ReportDetails entered{QStringLiteral("Bakery North"),
                                           QStringLiteral("Harbour Road 3\n20457 Hamburg"), QStringLiteral("J. Weller"),
                                           QDate(2026, 3, 4)};

    // Cancelled: no file is asked for.
    dialogs_.cancelReport = true;
    Tools().OnExportReport();
    EXPECT_TRUE(dialogs_.saveOffers.empty());

    const QString first = logDir_.filePath(QStringLiteral("first.pdf"));
    // The details are queued before the export, and the title block must show each of them, the
    // address on two lines.
    dialogs_.reportAnswers.push_back(entered);
    dialogs_.saveChoices.push_back(first.toStdString());
    Tools().OnExportReport();
    const std::optional<QStringList> firstPages = PdfPages(first);
    ASSERT_TRUE(firstPages);
    for (const char* text : {"Bakery North", "Harbour Road 3", "20457 Hamburg", "J. Weller", "2026-03-04", "page 1 of 1"})
        EXPECT_TRUE(firstPages->join(QLatin1Char('\n')).contains(QLatin1String(text))) << text;

    // The next report proposes the same, dated today.
    const QString second = logDir_.filePath(QStringLiteral("second.pdf"));
    dialogs_.saveChoices.push_back(second.toStdString());
    Tools().OnExportReport();
    // There are three proposals, one for each export including the cancelled one, so the last
    // belongs to the second export.
    ASSERT_EQ(dialogs_.reportProposals.size(), 3u);
    const zuvo::app::ReportDetails& proposed = dialogs_.reportProposals.back();
    EXPECT_EQ(proposed.site, entered.site);
    EXPECT_EQ(proposed.address, entered.address);
    EXPECT_EQ(proposed.installer, entered.installer);
    // The entered date is not kept: each new report proposes today's date.
    EXPECT_EQ(proposed.date, QDate::currentDate());

    // Printed, the same pages as exported.
    dialogs_.printFile = logDir_.filePath(QStringLiteral("printed.pdf"));
    Tools().OnPrint();
    const std::optional<QStringList> printed = PdfPages(dialogs_.printFile);
    ASSERT_TRUE(printed);
    // Printing to a file must give the same page text as the second export.
    EXPECT_EQ(*printed, PdfPages(second).value_or(QStringList()));
}

}  // namespace
