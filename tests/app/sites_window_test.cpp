// The site book in the main window: a chosen site in the title and status,
// its read-outs and sends kept as snapshots, the Sites window's history, a
// snapshot opened into the tables, the report's title block.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "GuiTestSupport.h"
#include "ScratchDir.h"
#include "app/CConfiguratorApp.h"
#include "app/ReportExport.h"
#include "app/SiteTools.h"
#include "app/SitesDlg.h"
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

class SitesWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        auto settings = CConfiguratorApp::Settings();
        settings->clear();
        settings->sync();
        auto book = Book(sites::Missing::Create);
        ASSERT_TRUE(book->AddSite(NewSite(kSite, kAddress, "Key at the gate")).Ok());
        ASSERT_TRUE(book->AddSite(NewSite("Bakery North", "Nordweg 7", "")).Ok());
    }

    std::unique_ptr<sites::SiteBook> Book(sites::Missing missing = sites::Missing::Refuse)
    {
        auto book = sites::SiteBook::Open(bookPath_, missing);
        EXPECT_TRUE(book.Ok()) << book.text;
        return std::move(book.value);
    }

    // The window on the simulated receiver with the scratch book, its Sites window open.
    SitesDlg* OpenWithSites()
    {
        StartOptions options;
        options.simulate = true;
        options.sites = bookPath_;
        Open(std::move(options));
        window_->Sites()->ShowSites();
        Settle();
        return window_->Sites()->Dialog();
    }

    std::vector<std::string> HistoryKinds(SitesDlg* dialog)
    {
        std::vector<std::string> kinds;  // newest first, as the window lists them
        for (int row = 0; row < dialog->HistoryTable()->rowCount(); ++row)
            kinds.push_back(dialog->HistoryTable()->item(row, 3)->text().toStdString());
        return kinds;
    }

    zuvo::test::ScratchDir scratch_;
    std::string bookPath_ = scratch_.File("sites.db");
};

TEST_F(SitesWindowTest, ChosenSiteKeepsItsReadOutsAndSendsAndOpensThem)
{
    SitesDlg* dialog = OpenWithSites();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->Problem()->isHidden()) << dialog->Problem()->text().toStdString();

    // Found by a part of its address; the other site is hidden.
    dialog->Search()->setText(QStringLiteral("HAFEN"));
    Settle();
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
    Settle();
    EXPECT_EQ(HistoryKinds(dialog), (std::vector<std::string>{"import", "read"}));
    ASSERT_FALSE(dialog->DifferenceTable()->isHidden());
    EXPECT_EQ(dialog->DifferenceTable()->item(0, 0)->text(), QStringLiteral("001"));
    dialog->OpenButton()->click();
    Settle();
    EXPECT_EQ(Cell(Devices(), 0, zuvo::ui::devcol::Id), "4A12F0");
    EXPECT_EQ(window_->Core().Description(0), "Kitchen door");

    // Sent and read back the same: kept as a "write".
    dialogs_.answers.push_back(Answer::Yes);
    Peer::SendButton(*window_)->click();
    ASSERT_TRUE(WaitUntil([&] { return dialog->HistoryTable()->rowCount() == 3; }));
    EXPECT_EQ(HistoryKinds(dialog), (std::vector<std::string>{"write", "import", "read"}));

    // The report's title block proposes the site's name and address.
    const zuvo::app::ReportDetails details = zuvo::app::ProposedReportDetails(window_->Sites()->SiteForReport());
    EXPECT_EQ(details.site, QString::fromStdString(kSite));
    EXPECT_TRUE(details.address.contains(QStringLiteral("20457 Hamburg")));
}

TEST_F(SitesWindowTest, ASnapshotThatCannotBeStoredIsToldAndTheReadOutStays)
{
    SitesDlg* dialog = OpenWithSites();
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
    SitesDlg* dialog = OpenWithSites();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->Problem()->isHidden());
    EXPECT_FALSE(dialog->Problem()->text().isEmpty());
    EXPECT_EQ(dialog->SiteTable()->rowCount(), 0);
    QFile file(QString::fromStdString(notes));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), text);
}

}  // namespace
