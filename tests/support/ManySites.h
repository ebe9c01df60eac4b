// Many sites put straight into a book: more than the book reads at a time
// and, with their 400-byte addresses, more than a connection's buffers
// hold. Named "site 00001" on, their own keys, in name order.
#pragma once

#include <libpq-fe.h>

#include <string>

#include <gtest/gtest.h>

#include "SiteBookFixture.h"

namespace zuvo::test {

inline std::string ManySitesSql(Store store, int count)
{
    const std::string n = std::to_string(count);
    if (store == Store::Sqlite)
        return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n + ") "
               "INSERT INTO zuvo_sites (name, address, note, created, name_key, sort_key) SELECT "
               "printf('site %05d', i), hex(zeroblob(200)), '', '', printf('site %05d', i), printf('site %05d', i) "
               "FROM n";
    return "INSERT INTO zuvo_sites (name, address, note, created, name_key, sort_key) SELECT "
           "'site ' || lpad(i::text, 5, '0'), repeat('0', 400), '', '', 'site ' || lpad(i::text, 5, '0'), "
           "'site ' || lpad(i::text, 5, '0') FROM generate_series(1, " + n + ") i";
}

// sql on the PostgreSQL book at url, from a connection of its own.
inline void ExecOnServer(const std::string& url, const std::string& sql)
{
    PGconn* connection = PQconnectdb(url.c_str());
    PGresult* result = PQexec(connection, sql.c_str());
    EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQerrorMessage(connection);
    PQclear(result);
    PQfinish(connection);
}

}  // namespace zuvo::test
