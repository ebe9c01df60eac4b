// The site book's tests over both stores: a SQLite file in a scratch folder
// and a throwaway PostgreSQL cluster, the same cases for each.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CliProcess.h"
#include "PostgresCluster.h"
#include "ScratchDir.h"

namespace zuvo::test {

enum class Store { Sqlite, Postgres };

inline void PrintTo(Store store, std::ostream* out)
{
    *out << (store == Store::Sqlite ? "SQLite" : "PostgreSQL");
}

inline std::string StoreName(const ::testing::TestParamInfo<Store>& info)
{
    return info.param == Store::Sqlite ? "Sqlite" : "Postgres";
}

// One cluster for the whole test program.
inline PostgresCluster& Cluster()
{
    static PostgresCluster cluster;
    return cluster;
}

inline const char* const kConfig =
    "[Devices]\r\n"
    "001=4A12F0,1,0,1,0,0,0,0,1\r\n"
    "002=612A4F.2,1,0,0,0,1,0,0,0\r\n"
    "[Device Descriptions]\r\n"
    "001=Front door\r\n"
    "[Relays]\r\n"
    "R1=1,Open/Close,5 sec,60 min\r\n";

inline const char* const kOther =
    "[Devices]\r\n"
    "001=4A12F0,1,0,1,0,0,0,0,1\r\n"
    "002=612A4F.2,1,0,0,0,1,0,0,0\r\n"
    "003=500777,1,1,0,0,0,0,0,0\r\n"
    "[Relays]\r\n"
    "R1=1,Open/Close,9 sec,60 min\r\n";

// One count for every fixture of the program: each test a database of its own.
inline int NextDatabase()
{
    static int databases = 0;
    return ++databases;
}

// A book of its own for each test, in the store the test's parameter names.
template <class Param>
class BookFixture : public ::testing::TestWithParam<Param> {
protected:
    virtual Store TheStore() const = 0;

    void SetUp() override
    {
        setenv("XDG_STATE_HOME", scratch_.Path().c_str(), 1);
        unsetenv("ZUVO_SITES");
        if (TheStore() == Store::Sqlite) {
            book_ = scratch_.File("book/sites.db");
            return;
        }
        if (!Cluster().Running())
            GTEST_SKIP() << "PostgreSQL cannot start here: " << Cluster().Reason();
        book_ = Cluster().NewDatabase("book" + std::to_string(NextDatabase()));
        ASSERT_FALSE(book_.empty());
    }

    // The book is named last: options go anywhere on the command line.
    Result Cli(std::vector<std::string> args, const RunOptions& options = {}) const
    {
        args.push_back("--sites");
        args.push_back(book_);
        return RunCli(args, options);
    }
    std::string File(const std::string& name, const std::string& bytes) const
    {
        WriteBytes(scratch_.File(name), bytes);
        return scratch_.File(name);
    }
    std::vector<int> Numbers(const std::string& site) const
    {
        const Result history = Cli({"site", "history", site});
        std::vector<int> numbers;
        std::istringstream lines(history.out);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("seen\t", 0) != 0)
                numbers.push_back(std::atoi(line.c_str()));
        return numbers;
    }

    ScratchDir scratch_;
    std::string book_;
};

class SiteBookTest : public BookFixture<Store> {
protected:
    Store TheStore() const override { return GetParam(); }
};

}  // namespace zuvo::test
