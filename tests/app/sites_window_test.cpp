// The site book in the main window: a chosen site in the title and status,
// its port selected and another port questioned, its read-outs and sends
// kept as snapshots, the Sites window's history, a snapshot opened into the
// tables under its own name, the report's title block.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "CliProcess.h"
#include "SitesWindowSupport.h"
#include "app/InstallerTools.h"
#include "app/ReportExport.h"
#include "app/SiteListModel.h"
#include "protocol/Compare.h"
#include "protocol/ConfigCodec.h"
#include "SiteRecords.h"
#include "sites/SiteBook.h"

using namespace guitest;
using zuvo::Answer;
using zuvo::app::SitesDlg;
namespace sites = zuvo::sites;
using zuvo::test::NewSite;
using zuvo::test::Snapshot;

namespace {

// Quotes, an ampersand and Unicode go through the book and into HTML unharmed.
const std::string kSite = "M\xC3\xBCller & S\xC3\xB6hne \"Lager\"";
const std::string kAddress = "Hafenstra\xC3\x9F" "e 1\n20457 Hamburg";

const char* const kImported =
    "[Devices]\r\n001=4A12F0,1,0,1,0,0,0,0,1\r\n"
    "[Device Descriptions]\r\n001=Kitchen door\r\n"
    "[Relays]\r\nR1=1,Open/Close,5 sec,60 min\r\n";

class SitesWindowTest : public SitesWindowBase {
protected:
    void SetUp() override
    {
        SitesWindowBase::SetUp();
        auto book = Book(sites::Missing::Create);
        ASSERT_TRUE(book->AddSite(NewSite(kSite, kAddress, "Key at the gate")).Ok());
        ASSERT_TRUE(book->AddSite(NewSite("Bakery North", "Nordweg 7", "")).Ok());
    }

    std::vector<std::string> HistoryKinds(SitesDlg* dialog)
    {
        std::vector<std::string> kinds;  // newest first, as the window lists them
        for (int row = 0; row < dialog->HistoryTable()->rowCount(); ++row)
            kinds.push_back(dialog->HistoryTable()->item(row, 3)->text().toStdString());
        return kinds;
    }
};

TEST_F(SitesWindowTest, ChosenSiteKeepsItsReadOutsAndSendsAndOpensThem)
{
    SitesDlg* dialog = OpenSimulatedWithSites();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->Problem()->isHidden()) << dialog->Problem()->text().toStdString();

    // Found by a part of its address; the other site is hidden.
    ASSERT_TRUE(Search(dialog, QStringLiteral("HAFEN")));
    EXPECT_EQ(dialog->Sites()->rowCount(), 1);
    EXPECT_EQ(dialog->Details(SitesDlg::Name)->text().toStdString(), kSite);
    EXPECT_EQ(dialog->Details(SitesDlg::Address)->text().toStdString(), kAddress);
    dialog->ChooseButton()->click();
    Settle();
    const std::string shown = "Site: " + kSite;
    EXPECT_NE(window_->windowTitle().toStdString().find(shown), std::string::npos);
    EXPECT_NE(StatusLabel()->text().toStdString().find(shown), std::string::npos);

    // A read-out is kept as it stands in the tables, with the receiver's version.
    Connect();
    ASSERT_TRUE(WaitUntil([&] { return dialog->HistoryTable()->rowCount() == 1; }));
    EXPECT_EQ(HistoryKinds(dialog), std::vector<std::string>{"read"});
    const auto read = Book()->GetSnapshot(kSite, 1);
    ASSERT_TRUE(read.Ok()) << read.text;
    EXPECT_FALSE(read.value.info.version.empty());
    zuvo::IniFile readFile;
    readFile.Parse(read.value.text);
    EXPECT_TRUE(zuvo::CompareConfigurations(zuvo::ConfigurationFromFile(readFile),
                                            window_->Core().CurrentConfiguration(), zuvo::CompareDescriptions::Yes)
                    .empty());

    // An imported snapshot, shown with its differences from the read-out, opened into the tables.
    ASSERT_TRUE(Book()->AddSnapshot(kSite, Snapshot(zuvo::sites::SnapshotKind::Import, {}, kImported)).Ok());
    dialog->Reload();
    ASSERT_TRUE(Answered(dialog));
    EXPECT_EQ(HistoryKinds(dialog), (std::vector<std::string>{"import", "read"}));
    ASSERT_FALSE(dialog->DifferenceTable()->isHidden());
    EXPECT_EQ(dialog->DifferenceTable()->item(0, 0)->text(), QStringLiteral("001"));
    dialog->OpenButton()->click();
    Settle();
    EXPECT_EQ(Cell(Devices(), 0, zuvo::ui::devcol::Id), "4A12F0");
    EXPECT_EQ(window_->Core().Description(0), "Kitchen door");

    // The opened snapshot goes by its own name in the title, the status and the report.
    const std::string opened = kSite + " @2";
    EXPECT_NE(window_->windowTitle().toStdString().find(opened), std::string::npos)
        << window_->windowTitle().toStdString();
    EXPECT_NE(StatusLabel()->text().toStdString().find(opened), std::string::npos)
        << StatusLabel()->text().toStdString();
    EXPECT_EQ(window_->Sites()->DocumentName(), opened);
    const zuvo::ContentOrigin origin = window_->Sites()->Origin();
    EXPECT_EQ(origin.kind, zuvo::ContentOrigin::Kind::Snapshot);
    EXPECT_EQ(origin.number, 2);
    const QString pdf = QString::fromStdString(scratch_.File("snapshot.pdf"));
    dialogs_.saveChoices.push_back(pdf.toStdString());
    window_->Tools()->OnExportReport();
    if (const std::optional<QStringList> pages = PdfPages(pdf)) {
        ASSERT_FALSE(pages->isEmpty());
        EXPECT_TRUE(pages->first().contains(QString::fromStdString(opened)));
        EXPECT_TRUE(pages->first().contains(QStringLiteral("snapshot 2 of site"))) << pages->first().toStdString();
    }

    // Sent and read back the same: kept as a "write".
    dialogs_.answers.push_back(Answer::Yes);
    Peer::SendButton(*window_)->click();
    ASSERT_TRUE(WaitUntil([&] { return dialog->HistoryTable()->rowCount() == 3; }));
    EXPECT_EQ(HistoryKinds(dialog), (std::vector<std::string>{"write", "import", "read"}));
    // Now it stands on the receiver, sent and read back.
    const zuvo::ContentOrigin sent = window_->Sites()->Origin();
    EXPECT_EQ(sent.kind, zuvo::ContentOrigin::Kind::Receiver);
    EXPECT_TRUE(sent.sent);
    EXPECT_TRUE(sent.verified);
    EXPECT_FALSE(sent.edited);
    EXPECT_EQ(window_->Sites()->DocumentName(), zuvo::kReadConfigName);

    // The report's title block proposes the site's name and address.
    const zuvo::app::ReportDetails details = zuvo::app::ProposedReportDetails(window_->Sites()->SiteForReport());
    EXPECT_EQ(details.site, QString::fromStdString(kSite));
    EXPECT_TRUE(details.address.contains(QStringLiteral("20457 Hamburg")));
}

TEST_F(SitesWindowTest, ASnapshotThatCannotBeStoredIsToldAndTheReadOutStays)
{
    SitesDlg* dialog = OpenSimulatedWithSites();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->SelectSite(QStringLiteral("Bakery North")));
    dialog->ChooseButton()->click();
    Settle();
    // Gone from the book behind the window's back.
    ASSERT_TRUE(Book()->RemoveSite("Bakery North").Ok());

    Connect();
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_NE(dialogs_.boxes[0].text.find("not stored in site \"Bakery North\""), std::string::npos)
        << dialogs_.boxes[0].text;
    EXPECT_TRUE(window_->Core().IsConnected());
    EXPECT_EQ(window_->Core().ConfigurationName(), zuvo::kReadConfigName);
}

TEST_F(SitesWindowTest, AFileThatIsNoBookIsToldPlainlyAndLeftAsItWas)
{
    const std::string notes = scratch_.File("notes.txt");
    const std::string text = "not a site book\n";
    {
        QFile file(QString::fromStdString(notes));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }
    bookPath_ = notes;
    SitesDlg* dialog = OpenSimulatedWithSites();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->Problem()->isHidden());
    EXPECT_FALSE(dialog->Problem()->text().isEmpty());
    EXPECT_EQ(dialog->Sites()->rowCount(), 0);
    QFile file(QString::fromStdString(notes));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), text);
}

// Connecting through another port than the chosen site's: each answer of
// the question, against a receiver the test runs on a pseudo-terminal.
struct PortCase {
    const char* name;
    Answer answer;
    bool connects;
    bool stillChosen;
    bool portMoves;  // the site is reached at the new port from now on
    bool stored;     // the read-out went into the site
};

// A case reads as its name in a test's output.
void PrintTo(const PortCase& c, std::ostream* out) { *out << c.name; }

class SitePortTest : public SitesWindowTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(SitePortTest, AnotherPortThanTheSitesIsAskedAbout)
{
    const PortCase& c = GetParam();
    const std::string known = scratch_.File("ttyGONE");
    ASSERT_TRUE(Book()->ChangeSite("Bakery North", [&] {
        sites::SiteChanges changes;
        changes.port = known;
        return changes;
    }()).Ok());
    zuvo::test::SimProcess receiver({});
    ASSERT_FALSE(receiver.Port().empty());

    SitesDlg* dialog = OpenWithSites();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->SelectSite(QStringLiteral("Bakery North")));
    dialog->ChooseButton()->click();
    Settle();
    // Choosing the site selects its port.
    EXPECT_EQ(Ports()->Text().toStdString(), known);

    ASSERT_TRUE(window_->SelectHandedPort(QString::fromStdString(receiver.Port())).isEmpty());
    dialogs_.answers.push_back(c.answer);
    ConnectButton()->click();
    if (c.connects) {
        ASSERT_TRUE(WaitUntil([&] { return window_->Core().IsConnected() && !window_->Core().IsWaitDialogOpen(); }));
    }
    Settle();
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_NE(dialogs_.boxes[0].text.find(known), std::string::npos) << dialogs_.boxes[0].text;
    EXPECT_NE(dialogs_.boxes[0].text.find(receiver.Port()), std::string::npos) << dialogs_.boxes[0].text;
    EXPECT_EQ(window_->Core().IsConnected(), c.connects);
    EXPECT_EQ(window_->Sites()->Chosen().has_value(), c.stillChosen);

    const auto site = Book()->FindSite("Bakery North");
    ASSERT_TRUE(site.Ok()) << site.text;
    EXPECT_EQ(site.value.port, c.portMoves ? receiver.Port() : known);
    const auto history = Book()->History("Bakery North");
    ASSERT_TRUE(history.Ok()) << history.text;
    ASSERT_EQ(history.value.size(), c.stored ? 1u : 0u);
    if (c.stored) {
        EXPECT_EQ(history.value[0].port, receiver.Port());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SitePortTest,
    ::testing::Values(PortCase{"UseThisPortForTheSite", Answer::Yes, true, true, true, true},
                      PortCase{"GoOnWithoutTheSite", Answer::No, true, false, false, false},
                      PortCase{"Cancel", Answer::Cancel, false, true, false, false}),
    [](const ::testing::TestParamInfo<PortCase>& info) { return std::string(info.param.name); });

}  // namespace
