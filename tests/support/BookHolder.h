// Another program's lock on a site book: a write transaction on a file, a
// table lock on a server that holds up writers, or readers too. The test
// program links SQLite and libpq itself.
#pragma once

#include <libpq-fe.h>
#include <sqlite3.h>

#include <string>

#include "sites/SiteBook.h"

namespace zuvo::test {

class BookHolder {
public:
    BookHolder(const std::string& book, bool readersToo)
    {
        if (!sites::IsServerBook(book)) {
            sqlite3_open(book.c_str(), &db_);
            ok_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
            return;
        }
        pg_ = PQconnectdb(book.c_str());
        // The name a wait for the book tells.
        PQclear(PQexec(pg_, "SET application_name = 'zuvo-test-holder'"));
        const std::string lock = std::string("BEGIN; LOCK TABLE zuvo_sites, zuvo_snapshots IN ") +
                                 (readersToo ? "ACCESS EXCLUSIVE" : "SHARE") + " MODE";
        PGresult* result = PQexec(pg_, lock.c_str());
        ok_ = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
    }
    ~BookHolder() { Release(); }
    BookHolder(const BookHolder&) = delete;
    BookHolder& operator=(const BookHolder&) = delete;

    bool Ok() const { return ok_; }
    // The lock let go before the holder's end.
    void Release()
    {
        if (db_)
            sqlite3_close(db_);
        if (pg_)
            PQfinish(pg_);
        db_ = nullptr;
        pg_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
    PGconn* pg_ = nullptr;
    bool ok_ = false;
};

}  // namespace zuvo::test
