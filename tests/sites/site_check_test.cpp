// zuvo-cli site check over both stores: simulated receivers behind a real
// ser2net, some as their site's latest snapshot, some changed, one that
// cannot be reached.
#include <signal.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CliProcess.h"
#include "Ser2net.h"
#include "SiteBookFixture.h"

namespace {

using namespace zuvo::test;

// What the receivers hold: the shared kConfig without its descriptions,
// which a receiver does not keep.
const char* const kReceiverConfig =
    "[Devices]\r\n"
    "001=4A12F0,1,0,1,0,0,0,0,1\r\n"
    "002=612A4F.2,1,0,0,0,1,0,0,0\r\n"
    "[Relays]\r\n"
    "R1=1,Open/Close,5 sec,60 min\r\n";

// A receiver at a site: the simulator behind its own ser2net.
struct Receiver {
    explicit Receiver(const std::string& config) : sim({"--config", config}), server(sim.Port(), Ser2net::Mode::Raw)
    {
    }
    SimProcess sim;
    Ser2net server;
};

class SiteCheckTest : public SiteBookTest {
protected:
    void SetUp() override
    {
        SiteBookTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        config_ = scratch_.File("config.zuvo");
        WriteBytes(config_, kReceiverConfig);
        other_ = scratch_.File("other.zuvo");
        WriteBytes(other_, kOther);
    }
    // A site whose receiver holds kReceiverConfig, with snapshot as its latest.
    std::unique_ptr<Receiver> AddSite(const std::string& name, const std::string& snapshot)
    {
        auto receiver = std::make_unique<Receiver>(config_);
        EXPECT_TRUE(receiver->server.Ok()) << receiver->server.Error();
        EXPECT_EQ(Cli({"site", "add", name, "--port", receiver->server.Url()}).status, 0);
        EXPECT_EQ(Cli({"site", "import", name, snapshot}).status, 0);
        return receiver;
    }
    // The check's lines by site: result and what follows it.
    static std::vector<std::string> Fields(const std::string& out, const std::string& site)
    {
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> fields;
            std::istringstream columns(line);
            for (std::string field; std::getline(columns, field, '\t');)
                fields.push_back(field);
            if (!fields.empty() && fields[0] == site)
                return fields;
        }
        return {};
    }

    std::string config_, other_;
};

TEST_P(SiteCheckTest, ReadsEverySiteAtItsPortAndStoresWhatChanged)
{
    const auto bakery = AddSite("Bakery", config_);
    const auto depot = AddSite("Depot", config_);
    const auto garage = AddSite("Garage", other_);  // the receiver was changed since
    ASSERT_EQ(Cli({"site", "add", "Gone", "--port", "tcp://127.0.0.1:" + std::to_string(FreePort())}).status, 0);

    const Result all = Cli({"site", "check", "--all", "--jobs", "3"});
    EXPECT_EQ(all.status, 1) << all.out << all.err;
    EXPECT_EQ(Fields(all.out, "Bakery").at(2), "same") << all.out;
    EXPECT_EQ(Fields(all.out, "Depot").at(2), "same") << all.out;
    const std::vector<std::string> garageLine = Fields(all.out, "Garage");
    ASSERT_EQ(garageLine.size(), 5u) << all.out;
    EXPECT_EQ(garageLine[1], garage->server.Url());
    EXPECT_EQ(garageLine[2], "changed");
    EXPECT_EQ(garageLine[3], "3 differences") << all.out;
    EXPECT_EQ(garageLine[4], "stored as snapshot 2");
    EXPECT_EQ(Fields(all.out, "Gone").at(2), "unreachable") << all.out;
    // What the receiver held is the site's latest now, as a check.
    EXPECT_EQ(Cli({"diff", "site:Garage", config_}).status, 0);
    EXPECT_NE(Cli({"site", "history", "Garage"}).out.find("\tcheck\t"), std::string::npos);

    // Changed and all reached: 3; the JSON list names each.
    ASSERT_EQ(Cli({"site", "import", "Bakery", other_}).status, 0);
    const Result two = Cli({"site", "check", "Bakery", "Garage", "--json"});
    EXPECT_EQ(two.status, 3) << two.out << two.err;
    EXPECT_NE(two.out.find(R"({"site": "Bakery", "port": ")" + bakery->server.Url() +
                           R"(", "result": "changed", "snapshot": 3, "differences": 3)"),
              std::string::npos)
        << two.out;
    EXPECT_NE(two.out.find(R"("site": "Garage", "port": ")" + garage->server.Url() +
                           R"(", "result": "same", "snapshot": 2, "differences": 0)"),
              std::string::npos)
        << two.out;
    const Result same = Cli({"site", "check", "Depot"});
    EXPECT_EQ(same.status, 0) << same.out << same.err;

    EXPECT_EQ(Cli({"site", "check"}).status, 2);
    EXPECT_EQ(Cli({"site", "check", "Depot", "--all"}).status, 2);
    EXPECT_EQ(Cli({"site", "check", "Nowhere"}).status, 2);
    EXPECT_EQ(Cli({"site", "check", "--all", "--jobs", "0"}).status, 2);
}

TEST_P(SiteCheckTest, ASignalStopsAfterTheReadOutsUnderWay)
{
    std::vector<std::unique_ptr<Receiver>> receivers;
    for (const char* name : {"A1", "A2", "A3"})
        receivers.push_back(AddSite(name, config_));
    Child child = StartCli({"site", "check", "--all", "--jobs", "1", "--sites", book_});
    // The first line comes once the first read-out ended; the second is under way then.
    const std::string first = ReadLine(child.out, 30000);
    ASSERT_NE(first.find("\tsame"), std::string::npos) << first;
    kill(child.pid, SIGINT);
    const Result result = FinishCli(child);
    EXPECT_EQ(result.status, 130) << result.err;
    EXPECT_NE(result.err.find("after the read-outs under way; "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("not checked"), std::string::npos) << result.err;
    // The one under way was read and told whole; the last was never started.
    EXPECT_NE(result.out.find("\tsame"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("A3"), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Stores, SiteCheckTest, ::testing::Values(Store::Sqlite, Store::Postgres),
                         StoreName);

}  // namespace
