// Inside the site book: the one thing each database does differently, which
// is running a statement. The book's logic and its SQL are written once, in
// SiteBook.cpp, over this.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sites/SiteBook.h"

namespace zuvo::sites::detail {

// A column's number; 0 for NULL.
inline int IntOf(const std::optional<std::string>& text)
{
    return text ? std::atoi(text->c_str()) : 0;
}

// A bound parameter: every value goes to the database this way, never in the
// statement's text.
struct Blob {
    std::string bytes;
};
using Param = std::variant<std::int64_t, std::string, Blob>;

// Each column as text (integers in decimal), a blob as its bytes; nullopt for NULL.
using Row = std::vector<std::optional<std::string>>;
using Rows = std::vector<Row>;

// Why a statement failed, so that the book knows what to retry.
enum class Fault { None, Conflict, Busy, Gone, Other };

struct Answer {
    Fault fault = Fault::None;
    std::string text;
    Rows rows;
    bool Ok() const { return fault == Fault::None; }
};

class Store {
public:
    virtual ~Store() = default;
    // Statements use ? for each parameter, in order.
    virtual Answer Run(const std::string& sql, const std::vector<Param>& params = {}) = 0;
    // A query whose rows go to each as they come, none kept (the answer's
    // rows stay empty). each may take a row's cells (swap them): the next
    // row is read into what it leaves. each must not use the store: the
    // rows may still be coming on its connection. atMost: the most rows it
    // can give (a page's limit), 0 when not known.
    virtual Answer Each(const std::string& sql, const std::vector<Param>& params,
                        const std::function<void(Row&)>& each, int atMost) = 0;
    // Starts a transaction that holds the write lock from its start (SQLite)
    // or takes row locks as it goes (PostgreSQL).
    virtual Answer BeginWrite() = 0;
    // Starts a transaction that no other program changing the schema runs beside.
    virtual Answer BeginSchemaChange() = 0;
    // A query with one parameter, a table's name, giving 1 when the table is there.
    virtual const char* TableExists() const = 0;
    // What follows ORDER BY name so that both stores sort names by their bytes.
    virtual const char* ByteOrder() const = 0;
    // What follows a SELECT that locks the site row until the end of the
    // transaction ("" where the transaction already holds the lock).
    virtual const char* LockRow() const = 0;
    // The schema's column types that differ.
    virtual const char* IdColumn() const = 0;
    virtual const char* BlobType() const = 0;
    virtual std::string Where() const = 0;
};

// Opens a file book; an existing file that is no site book is refused before
// anything is written to it. A missing one is made under a name of its own,
// readied by prepare, and only then put in place.
using Prepare = std::function<Status(std::unique_ptr<Store>)>;
Result<std::unique_ptr<Store>> OpenSqlite(const std::string& path, Missing missing, const Prepare& prepare);
Result<std::unique_ptr<Store>> OpenPostgres(const std::string& url);

// The schema as the newest release has it, applied migration by migration.
constexpr int kSchemaVersion = 2;
// Marks a SQLite file as a site book ("ZUVO").
constexpr std::int32_t kApplicationId = 0x5A55564F;

}  // namespace zuvo::sites::detail
