// The Sites window over both stores: pages fetched as the list scrolls, the
// book searched as one types, a book another program holds shown as a state
// while the window goes on, Check All against receivers on pseudo-terminals.
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>

#include <cstdio>

#include "BookHolder.h"
#include "CliProcess.h"
#include "SiteBookFixture.h"
#include "SiteRecords.h"
#include "SitesWindowSupport.h"
#include "app/CheckAllDlg.h"
#include "app/SiteListModel.h"

using namespace guitest;
using zuvo::app::CheckAllDlg;
using zuvo::app::SiteListModel;
using zuvo::app::SitesDlg;
using zuvo::test::Store;
namespace sites = zuvo::sites;

namespace {

// What the receivers hold (a receiver keeps no descriptions).
const char* const kReceiverConfig =
    "[Devices]\r\n"
    "001=4A12F0,1,0,1,0,0,0,0,1\r\n"
    "002=612A4F.2,1,0,0,0,1,0,0,0\r\n"
    "[Relays]\r\n"
    "R1=1,Open/Close,5 sec,60 min\r\n";

class SitesBookWindowTest : public SitesWindowBase, public ::testing::WithParamInterface<Store> {
protected:
    void SetUp() override
    {
        SitesWindowBase::SetUp();
        // For PostgreSQL each test gets a database of its own, named "window" plus the next number
        // from NextDatabase, so sites added by one test never show in another; a cluster that
        // cannot start skips the test with its reason. The Sqlite case leaves bookPath_ as it is
        // here.
        if (GetParam() == Store::Postgres) {
            if (!zuvo::test::Cluster().Running())
                GTEST_SKIP() << "PostgreSQL cannot start here: " << zuvo::test::Cluster().Reason();
            bookPath_ = zuvo::test::Cluster().NewDatabase("window" + std::to_string(zuvo::test::NextDatabase()));
            ASSERT_FALSE(bookPath_.empty());
        }
        book_ = Book(sites::Missing::Create);
        ASSERT_TRUE(book_);
    }
    void TearDown() override
    {
        SitesWindowBase::TearDown();
        // The lock test sets ZUVO_SITES_WAIT with setenv in this same process, so it is removed
        // here to keep the wait from reaching later tests.
        unsetenv("ZUVO_SITES_WAIT");
    }

    // A failed ASSERT here returns only from this helper, so the calling test goes on after the
    // failure is recorded.
    void AddSite(const std::string& name, const std::string& address = {}, const std::string& port = {})
    {
        sites::Site site = zuvo::test::NewSite(name, address, "");
        site.port = port;
        ASSERT_TRUE(book_->AddSite(site).Ok()) << name;
    }
    // "Site 000", "Site 001", ...
    void AddNumbered(int count)
    {
        // %03d pads to three digits: a count of 3 adds "Site 000", "Site 001" and "Site 002".
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "Site %03d", i);
            AddSite(name);
        }
    }
    // Reads the Name column of the dialog's model at row, as the list shows it.
    static QString NameAt(SitesDlg* dialog, int row)
    {
        return dialog->Sites()->index(row, SiteListModel::Name).data().toString();
    }

    std::unique_ptr<sites::SiteBook> book_;
};

TEST_P(SitesBookWindowTest, PagesComeAsTheListScrollsAndTheBookIsSearchedAsOneTypes)
{
    // kPage + 20 numbered sites plus the two named ones make kPage + 22 rows, the count the list
    // must reach once scrolled to its end.
    AddNumbered(SiteListModel::kPage + 20);
    // The literals are split after each escape because the letters c and e that follow are hex
    // digits and would otherwise be read as part of \xA4 or \x9F.
    AddSite("B\xC3\xA4" "ckerei Wei\xC3\x9F", "Lindenallee 2");
    AddSite("Depot", "M\xC3\xBCllerstra\xC3\x9F" "e 5");

    SitesDlg* dialog = OpenSimulatedWithSites();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->Problem()->isHidden()) << dialog->Problem()->text().toStdString();
    // One page, not the whole book; the rest as the list is scrolled to its end.
    EXPECT_EQ(dialog->Sites()->rowCount(), SiteListModel::kPage);
    EXPECT_TRUE(dialog->State()->text().contains(QStringLiteral("more as the list scrolls")))
        << dialog->State()->text().toStdString();
    // Scrolling to the bottom asks for the next page; Answered waits for the reply before the
    // count is read.
    dialog->SiteTable()->scrollToBottom();
    ASSERT_TRUE(Answered(dialog));
    EXPECT_EQ(dialog->Sites()->rowCount(), SiteListModel::kPage + 22);
    EXPECT_TRUE(dialog->Sites()->Complete());

    // Case and accents folded by the book, in name or address.
    struct Found {
        const char* typed;
        const char* site;
    };
    // Each typed text differs from the stored one only in case or accents ("weiss" for the name's
    // sharp s, "mullerstr" for the address), must leave exactly one row, and the details pane and
    // Choose button follow that row.
    for (const Found& f : {Found{"weiss", "B\xC3\xA4" "ckerei Wei\xC3\x9F"}, Found{"BACKEREI", "B\xC3\xA4" "ckerei Wei\xC3\x9F"},
                           Found{"mullerstr", "Depot"}}) {
        SCOPED_TRACE(f.typed);
        ASSERT_TRUE(Search(dialog, QString::fromUtf8(f.typed)));
        ASSERT_EQ(dialog->Sites()->rowCount(), 1);
        EXPECT_EQ(NameAt(dialog, 0).toStdString(), f.site);
        EXPECT_EQ(dialog->Details(SitesDlg::Name)->text().toStdString(), f.site);
        EXPECT_TRUE(dialog->ChooseButton()->isEnabled());
    }

    // A site a colleague added meanwhile is found without a Refresh.
    AddSite("Weissgerber & Sohn");
    ASSERT_TRUE(Search(dialog, QStringLiteral("WEISS")));
    EXPECT_EQ(dialog->Sites()->rowCount(), 2);

    // Nothing found: nothing shown, nothing to choose.
    ASSERT_TRUE(Search(dialog, QStringLiteral("no such place")));
    EXPECT_EQ(dialog->Sites()->rowCount(), 0);
    EXPECT_TRUE(dialog->Details(SitesDlg::Name)->text().isEmpty());
    EXPECT_FALSE(dialog->ChooseButton()->isEnabled());
    EXPECT_EQ(dialog->State()->text(), QStringLiteral("No site matches \"no such place\"."));
    EXPECT_TRUE(dialog->State()->accessibleName().contains(QStringLiteral("No site matches")));
}

TEST_P(SitesBookWindowTest, ABookAnotherProgramHoldsIsAStateAndTheWindowGoesOn)
{
    // A 2-second wait is set before the dialog opens, so a held lock ends the statement with an
    // error instead of hanging the test.
    if (GetParam() == Store::Sqlite)
        GTEST_SKIP() << "a file's readers never wait for its writer";
    // Long enough for a statement on a busy machine; the lock is what is waited out.
    setenv("ZUVO_SITES_WAIT", "2", 1);
    AddSite("Harbour", "Kai 1");
    AddSite("Hill", "Berg 2");
    SitesDlg* dialog = OpenSimulatedWithSites();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->Sites()->rowCount(), 2);

    // While the holder keeps the book, the first search cannot finish: the dialog reports Busy at
    // once, and the second setText is taken without waiting for the first.
    zuvo::test::BookHolder holder(bookPath_, true);
    ASSERT_TRUE(holder.Ok());
    dialog->Search()->setText(QStringLiteral("har"));
    // Asked, not waited for: the window says so and takes the next key at once.
    EXPECT_TRUE(dialog->Busy());
    EXPECT_TRUE(dialog->State()->text().startsWith(QStringLiteral("Searching the book"))) << dialog->State()->text().toStdString();
    dialog->Search()->setText(QStringLiteral("harb"));
    EXPECT_EQ(dialog->Search()->text(), QStringLiteral("harb"));
    ASSERT_TRUE(Answered(dialog));
    EXPECT_FALSE(dialog->Problem()->isHidden());
    EXPECT_TRUE(dialog->Problem()->text().contains(QStringLiteral("locked by another program")))
        << dialog->Problem()->text().toStdString();
    // A failed search leaves the two rows shown before it in place.
    EXPECT_EQ(dialog->Sites()->rowCount(), 2);  // what was shown stays

    // Reload repeats the last search, "harb", now that the lock is gone, so only Harbour remains.
    holder.Release();
    dialog->Reload();
    ASSERT_TRUE(Answered(dialog));
    EXPECT_TRUE(dialog->Problem()->isHidden());
    ASSERT_EQ(dialog->Sites()->rowCount(), 1);
    EXPECT_EQ(NameAt(dialog, 0), QStringLiteral("Harbour"));
}

// Check All: the site check's steps against receivers on pseudo-terminals.
class CheckAllTest : public SitesBookWindowTest {
protected:
    void SetUp() override
    {
        SitesBookWindowTest::SetUp();
        // When the base SetUp skipped (no PostgreSQL) or failed, no receiver config is written.
        if (IsSkipped() || HasFatalFailure())
            return;
        config_ = scratch_.File("receiver.zuvo");
        zuvo::test::WriteBytes(config_, kReceiverConfig);
    }
    // A site whose receiver holds kReceiverConfig, with latest as its latest snapshot.
    std::unique_ptr<zuvo::test::SimProcess> SiteWithReceiver(const std::string& name, const std::string& latest)
    {
        // The simulated receiver is started on the file holding kReceiverConfig; its port becomes
        // the site's port and latest is stored as an Import snapshot. The caller holds the
        // returned pointer while the check runs.
        auto receiver = std::make_unique<zuvo::test::SimProcess>(std::vector<std::string>{"--config", config_});
        EXPECT_FALSE(receiver->Port().empty());
        AddSite(name, {}, receiver->Port());
        EXPECT_TRUE(book_->AddSnapshot(name, zuvo::test::Snapshot(sites::SnapshotKind::Import, {}, latest)).Ok());
        return receiver;
    }
    // Returns nullptr if the Sites dialog did not open, so callers check it before use.
    CheckAllDlg* StartCheck()
    {
        SitesDlg* dialog = OpenSimulatedWithSites();
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return nullptr;
        dialog->CheckAllButton()->click();
        return window_->Sites()->CheckAll();
    }
    // True at once if the check has already stopped; otherwise waits up to 60 s for Finished.
    static bool Ended(CheckAllDlg* check)
    {
        QSignalSpy finished(check, &CheckAllDlg::Finished);
        return !check->Running() || finished.wait(60000);
    }
    // Finds the row by the site name in column 0; "(no row)" makes a missing site fail the
    // comparison with a readable value.
    static std::string Cell(CheckAllDlg* check, const std::string& site, int column)
    {
        for (int row = 0; row < check->Table()->rowCount(); ++row)
            if (check->Table()->item(row, 0)->text().toStdString() == site)
                return check->Table()->item(row, column)->text().toStdString();
        return "(no row)";
    }

    std::string config_;
};

TEST_P(CheckAllTest, EverySiteIsReadAtItsPortAndWhatChangedIsStored)
{
    // Same's snapshot equals what its receiver holds, Changed's differs; Gone has a port path in
    // the scratch folder and Nowhere has none. The summary counts both of these as unreachable.
    auto same = SiteWithReceiver("Same", kReceiverConfig);
    auto changed = SiteWithReceiver("Changed", zuvo::test::kOther);
    AddSite("Gone", {}, scratch_.File("ttyGONE"));
    AddSite("Nowhere");

    CheckAllDlg* check = StartCheck();
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(Ended(check));
    ASSERT_EQ(check->Table()->rowCount(), 4);
    EXPECT_EQ(Cell(check, "Same", 2), "same");
    EXPECT_EQ(Cell(check, "Same", 3), "as snapshot 1");
    EXPECT_EQ(Cell(check, "Changed", 1), changed->Port());
    EXPECT_EQ(Cell(check, "Changed", 2).rfind("changed: ", 0), 0u) << Cell(check, "Changed", 2);
    EXPECT_EQ(Cell(check, "Changed", 3), "stored as snapshot 2");
    EXPECT_EQ(Cell(check, "Gone", 2).rfind("unreachable: ", 0), 0u) << Cell(check, "Gone", 2);
    EXPECT_NE(Cell(check, "Nowhere", 2).find("no port"), std::string::npos) << Cell(check, "Nowhere", 2);
    EXPECT_EQ(check->Progress()->value(), 4);
    EXPECT_EQ(check->Summary()->text(), QStringLiteral("1 same, 1 changed, 2 unreachable."));

    // Changed holds its import plus the snapshot the check stored, of kind "check" with the port
    // it was read at; Same gains nothing.
    const auto history = book_->History("Changed");
    ASSERT_TRUE(history.Ok()) << history.text;
    ASSERT_EQ(history.value.size(), 2u);
    EXPECT_EQ(history.value[1].kind, "check");
    EXPECT_EQ(history.value[1].port, changed->Port());
    EXPECT_EQ(book_->History("Same").value.size(), 1u);
}

TEST_P(CheckAllTest, CancelStopsAfterTheReadOutsUnderWay)
{
    // All four snapshots differ from what the receivers hold, so any site that gets read must come
    // out Changed.
    std::vector<std::unique_ptr<zuvo::test::SimProcess>> receivers;
    for (const char* name : {"One", "Two", "Three", "Four"})
        receivers.push_back(SiteWithReceiver(name, zuvo::test::kOther));

    CheckAllDlg* check = StartCheck();
    ASSERT_NE(check, nullptr);
    // With one job and Cancel clicked at once, at most the single read-out already started
    // finishes; the summary counts the rest as not checked and no row may stay "waiting".
    check->Jobs()->setValue(1);  // taken when the sites have come from the book
    check->CancelButton()->click();
    ASSERT_TRUE(Ended(check));
    int checked = 0;
    for (const zuvo::fleet::SiteCheck& e : check->Results()) {
        checked += e.checked;
        // What was read was judged and stored.
        if (e.checked) {
            EXPECT_EQ(e.verdict, zuvo::fleet::Verdict::Changed);
        }
    }
    EXPECT_LE(checked, 1);
    EXPECT_TRUE(check->Summary()->text().contains(QStringLiteral("Cancelled: %1 not checked").arg(4 - checked)))
        << check->Summary()->text().toStdString();
    for (int row = 0; row < check->Table()->rowCount(); ++row)
        EXPECT_NE(check->Table()->item(row, 2)->text(), QStringLiteral("waiting"));
    EXPECT_TRUE(check->StartButton()->isEnabled());
}

// Each suite runs once per store, named by StoreName.
INSTANTIATE_TEST_SUITE_P(Stores, SitesBookWindowTest, ::testing::Values(Store::Sqlite, Store::Postgres),
                         zuvo::test::StoreName);
INSTANTIATE_TEST_SUITE_P(Stores, CheckAllTest, ::testing::Values(Store::Sqlite, Store::Postgres),
                         zuvo::test::StoreName);

}  // namespace
