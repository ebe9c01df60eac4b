// The site book in one SQLite file: WAL, so that readers never wait for a
// writer; writers take the lock at the start of their transaction and wait
// for each other, all tries of one wait together up to the book's bound.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "sites/Store.h"
#include "sites/Waits.h"

namespace zuvo::sites::detail {

namespace {

class SqliteStore : public Store {
public:
    SqliteStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)), clock_(WaitBound())
    {
        sqlite3_busy_handler(db_, &SqliteStore::Busy, this);
    }
    ~SqliteStore() override { sqlite3_close_v2(db_); }

    Answer Run(const std::string& sql, const std::vector<Param>& params) override
    {
        Rows rows;
        Answer answer = Each(sql, params, [&rows](Row& row) { rows.push_back(std::move(row)); }, 0);
        answer.rows = std::move(rows);
        return answer;
    }

    Answer Each(const std::string& sql, const std::vector<Param>& params,
                const std::function<void(Row&)>& each, int /*atMost*/) override
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK)
            return Fail(sqlite3_extended_errcode(db_));
        int index = 1;
        for (const Param& param : params) {
            if (const auto* number = std::get_if<std::int64_t>(&param))
                sqlite3_bind_int64(statement, index, *number);
            else if (const auto* text = std::get_if<std::string>(&param))
                sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
            else {
                const std::string& bytes = std::get<Blob>(param).bytes;
                sqlite3_bind_blob(statement, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
            }
            ++index;
        }
        int step;
        Row row;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(statement);
            row.resize(static_cast<std::size_t>(columns));
            for (int column = 0; column < columns; ++column) {
                auto& cell = row[static_cast<std::size_t>(column)];
                // The value is asked once and read as it is stored: a number is
                // written here, not turned into text by the library and back.
                sqlite3_value* value = sqlite3_column_value(statement, column);
                const int type = sqlite3_value_type(value);
                if (type == SQLITE_NULL) {
                    cell.reset();
                    continue;
                }
                // The row is used again for the next one: its cells keep their room.
                if (!cell)
                    cell.emplace();
                if (type == SQLITE_INTEGER) {
                    char number[24];
                    const auto made = std::to_chars(number, number + sizeof number, sqlite3_value_int64(value));
                    cell->assign(number, made.ptr);
                    continue;
                }
                const char* data = static_cast<const char*>(sqlite3_value_blob(value));
                cell->assign(data ? data : "", data ? static_cast<std::size_t>(sqlite3_value_bytes(value)) : 0);
            }
            each(row);
        }
        sqlite3_finalize(statement);
        if (step != SQLITE_DONE)
            return Fail(step);
        // A statement that went through ends the wait (a rollback is part of it).
        if (sql != "ROLLBACK")
            clock_.Done();
        return {};
    }

    Answer BeginWrite() override { return Run("BEGIN IMMEDIATE", {}); }
    Answer BeginSchemaChange() override { return Run("BEGIN IMMEDIATE", {}); }
    const char* LockRow() const override { return ""; }
    const char* TableExists() const override
    {
        return "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?";
    }
    const char* ByteOrder() const override { return ""; }
    const char* IdColumn() const override { return "INTEGER PRIMARY KEY"; }
    const char* BlobType() const override { return "BLOB"; }
    std::string Where() const override { return path_; }

private:
    // SQLite asks before each pause: short ones first, none past the deadline.
    static int Busy(void* self, int count)
    {
        WaitClock& clock = static_cast<SqliteStore*>(self)->clock_;
        const auto deadline = clock.Deadline();
        const auto now = WaitClockType::now();
        if (now >= deadline)
            return 0;
        const auto pause = std::min<WaitClockType::duration>(
            std::chrono::milliseconds(count < 6 ? 1 << count : 50), deadline - now);
        std::this_thread::sleep_for(pause);
        return 1;
    }

    Answer Fail(int code)
    {
        Answer answer;
        answer.text = sqlite3_errmsg(db_);
        switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            answer.fault = Fault::Busy;
            answer.text = "locked by another program; gave up after " + BoundText(clock_.Bound());
            clock_.Deadline();  // a lock met without a pause still counts
            break;
        case SQLITE_CONSTRAINT:
            answer.fault = Fault::Conflict;
            break;
        default:
            answer.fault = Fault::Other;
            break;
        }
        return answer;
    }

    sqlite3* db_;
    std::string path_;
    WaitClock clock_;
};

Status Refused(std::string text)
{
    return {Outcome::Refused, std::move(text)};
}

Status Failed(std::string text)
{
    return {Outcome::Failed, std::move(text)};
}

Result<sqlite3*> OpenFile(const std::string& path, int flags)
{
    sqlite3* db = nullptr;
    // One connection, used by one thread at a time: no lock around every call.
    if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const std::string text = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        return {Failed("cannot open the site book " + path + ": " + text), nullptr};
    }
    // Until the store takes it over with its own handler.
    sqlite3_busy_timeout(db, static_cast<int>(WaitBound().count()));
    sqlite3_extended_result_codes(db, 1);
    return {{}, db};
}

// Makes a new book beside path and links it into place; a book another
// program put there first is left to it.
Status CreateBook(const std::string& path, const Prepare& prepare)
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, error);
    std::string temp = path + ".new-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return Failed("cannot make the site book " + path + ": " + std::strerror(errno));
    close(fd);
    Result<sqlite3*> db = OpenFile(temp, SQLITE_OPEN_READWRITE);
    if (!db.Ok()) {
        unlink(temp.c_str());
        return Status(db);
    }
    auto store = std::make_unique<SqliteStore>(db.value, temp);
    Answer marked = store->Run("PRAGMA application_id = " + std::to_string(kApplicationId), {});
    if (marked.Ok())
        marked = store->Run("PRAGMA journal_mode = WAL", {});
    Status made = marked.Ok() ? prepare(std::move(store)) : Failed("cannot make the site book " + path + ": " + marked.text);
    if (made.Ok() && link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST)
        made = Failed("cannot make the site book " + path + ": " + std::strerror(errno));
    unlink(temp.c_str());
    if (!made.Ok())
        made.text = "cannot make the site book " + path + ": " + made.text;
    return made;
}

}  // namespace

Result<std::unique_ptr<Store>> OpenSqlite(const std::string& path, Missing missing, const Prepare& prepare)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return {Failed("cannot open the site book " + path + ": " + std::strerror(errno)), nullptr};
        if (missing == Missing::Refuse)
            return {Refused("there is no site book at " + path), nullptr};
        if (Status made = CreateBook(path, prepare); !made.Ok())
            return {made, nullptr};
        if (stat(path.c_str(), &st) != 0)
            return {Failed("cannot open the site book " + path + ": " + std::strerror(errno)), nullptr};
    }
    if (!S_ISREG(st.st_mode))
        return {Refused(path + " is not a site book (not a regular file)"), nullptr};
    Result<sqlite3*> db = OpenFile(path, SQLITE_OPEN_READWRITE);
    if (!db.Ok())
        return {Status(db), nullptr};
    auto store = std::make_unique<SqliteStore>(db.value, path);
    // Read before anything is written: only a file this program made is a book.
    const Answer mark = store->Run("PRAGMA application_id", {});
    if (!mark.Ok()) {
        if ((sqlite3_extended_errcode(db.value) & 0xff) == SQLITE_NOTADB)
            return {Refused(path + " is not a site book"), nullptr};
        return {Failed("cannot read the site book " + path + ": " + mark.text), nullptr};
    }
    if (mark.rows.empty() || !mark.rows.front()[0] || *mark.rows.front()[0] != std::to_string(kApplicationId))
        return {Refused(path + " is not a site book"), nullptr};
    if (Answer wal = store->Run("PRAGMA journal_mode = WAL", {}); !wal.Ok())
        return {Failed("cannot open the site book " + path + ": " + wal.text), nullptr};
    return {{}, std::move(store)};
}

}  // namespace zuvo::sites::detail
