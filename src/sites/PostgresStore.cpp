// The site book on a PostgreSQL server, shared by a company's technicians;
// built into libSiteBookPg.so, the one part of the program that links libpq.
// The password comes from libpq's own sources (the URL, PGPASSWORD, the
// password file); it is masked in everything this store says. Every wait
// for the server ends within the book's bound: the server's lock and
// statement timeouts, and on this side a deadline on each answer, for a
// server that stopped answering at all.
#include <libpq-fe.h>
#include <poll.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sites/BookText.h"
#include "sites/Store.h"
#include "sites/Waits.h"

namespace zuvo::sites::detail {

namespace {

constexpr unsigned kByteaType = 17;
// A page of at most this many rows comes in one statement, whole.
constexpr std::size_t kWholePage = 2048;
// Rows handed over from the reading thread at a time.
constexpr std::size_t kBatch = 512;

std::string OneLine(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    // libpq's messages come in lines; the book reports one.
    for (char& c : text)
        if (c == '\n' || c == '\t')
            c = ' ';
    return text;
}

// The secrets libpq itself reads from the string, beside those the mask found.
std::vector<std::string> SecretsOf(const std::string& text)
{
    std::vector<std::string> secrets = MaskBook(text).secrets;
    char* error = nullptr;
    if (PQconninfoOption* options = PQconninfoParse(text.c_str(), &error)) {
        for (PQconninfoOption* option = options; option->keyword; ++option)
            if (option->val && std::string(option->keyword).find("password") != std::string::npos)
                secrets.emplace_back(option->val);
        PQconninfoFree(options);
    }
    PQfreemem(error);
    return secrets;
}

void Quiet(void*, const char*) {}

// Rows read on the reading thread; their room is used again batch by batch.
struct Batch {
    std::vector<Row> rows;
    std::size_t count = 0;
};

// The rows of a long list are read on a thread of its own while the ones
// before them are shown, so that the server sends and this side decodes
// while the caller prints. The thread reads a batch ahead and no further:
// a reader that pauses (a pager) holds three batches here at most, and the
// server waits to send the rest.
class BatchAhead {
public:
    // read fills a batch with the next rows; fewer than a batch: the last.
    explicit BatchAhead(std::function<Answer(Batch&)> read)
        : read_(std::move(read)), thread_([this] { Serve(); })
    {
    }
    ~BatchAhead() { Stop(); }
    BatchAhead(const BatchAhead&) = delete;
    BatchAhead& operator=(const BatchAhead&) = delete;

    // The next batch, in exchange for the one shown; after the last, or a
    // fault, nothing more comes.
    Answer Next(Batch& batch)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return ready_ || ended_; });
        if (!ready_)
            return {Fault::Other, "no rows left to read", {}};
        ready_ = false;
        std::swap(batch, batch_);
        changed_.notify_all();
        return std::move(answer_);
    }

    // Waits for a read in progress; the connection is the caller's again.
    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

private:
    void Serve()
    {
        Batch batch;
        for (;;) {
            Answer answer;
            try {
                answer = read_(batch);
            } catch (const std::exception& error) {
                answer = {Fault::Other, error.what(), {}};
            }
            const bool last = !answer.Ok() || batch.count < kBatch;
            std::unique_lock<std::mutex> lock(mutex_);
            // The batch before this one is taken by now: its room comes back.
            std::swap(batch_, batch);
            answer_ = std::move(answer);
            ready_ = true;
            changed_.notify_all();
            if (last)
                break;
            // Nothing more is read until this batch is taken.
            changed_.wait(lock, [this] { return !ready_ || stop_; });
            if (stop_)
                break;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }

    std::function<Answer(Batch&)> read_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Batch batch_;
    Answer answer_;
    bool ready_ = false, ended_ = false, stop_ = false;
    std::thread thread_;
};

// ? to $1, $2 ... (no statement of the book holds a ? of its own), and the
// parameters as libpq takes them: integers as text, blobs as bytes.
struct Bound {
    Bound(const std::string& sql, const std::vector<Param>& params)
    {
        int index = 0;
        for (char c : sql) {
            if (c == '?')
                text += "$" + std::to_string(++index);
            else
                text += c;
        }
        numbers.reserve(params.size());
        for (const Param& param : params) {
            if (const auto* number = std::get_if<std::int64_t>(&param)) {
                numbers.push_back(std::to_string(*number));
                values.push_back(nullptr);  // pointed at below, once numbers stops growing
                lengths.push_back(0);
                formats.push_back(0);
            } else if (const auto* value = std::get_if<std::string>(&param)) {
                values.push_back(value->c_str());
                lengths.push_back(static_cast<int>(value->size()));
                formats.push_back(0);
            } else {
                const std::string& bytes = std::get<Blob>(param).bytes;
                values.push_back(bytes.data());
                lengths.push_back(static_cast<int>(bytes.size()));
                formats.push_back(1);
            }
        }
        for (std::size_t i = 0, n = 0; i < params.size(); ++i)
            if (std::holds_alternative<std::int64_t>(params[i]))
                values[i] = numbers[n++].c_str();
    }
    int Count() const { return static_cast<int>(values.size()); }

    std::string text;
    std::vector<std::string> numbers;
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
};

class PostgresStore : public Store {
public:
    PostgresStore(std::string text, std::chrono::milliseconds bound)
        : text_(std::move(text)), where_(MaskBook(text_).shown), secrets_(SecretsOf(text_)), clock_(bound)
    {
    }
    ~PostgresStore() override { Drop(); }

    // Connects; "" or why not.
    std::string Connect()
    {
        Drop();
        const long long seconds = (clock_.Bound().count() + 999) / 1000;
        // libpq takes 1 as 2; the string may say otherwise.
        const std::string timeout = std::to_string(std::max(2LL, seconds));
        const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
        const char* values[] = {timeout.c_str(), "zuvo", text_.c_str(), nullptr};
        connection_ = PQconnectdbParams(keywords, values, 1);
        if (!connection_)
            return "out of memory";
        if (PQstatus(connection_) != CONNECTION_OK) {
            const std::string why = Said(PQerrorMessage(connection_));
            Drop();
            return why;
        }
        PQsetNoticeProcessor(connection_, Quiet, nullptr);
        // The server ends a wait for a lock or a statement a little before
        // this side would, so that it is the server that says what held it.
        // The book's queries are short; compiling them costs more than it saves.
        const std::string settings = std::string("SET jit = off") +
                                     "; SET lock_timeout = " + std::to_string(ServerBound(clock_.Bound())) +
                                     "; SET statement_timeout = " + std::to_string(StatementBound());
        const Answer set = Exec(Bound(settings, {}), true);
        return set.Ok() ? std::string() : set.text;
    }

    Answer Run(const std::string& sql, const std::vector<Param>& params) override
    {
        return Statement(sql, params, nullptr);
    }

    // A long list streams: its rows come as the server sends them, are
    // decoded on a thread of their own and are never held whole. The
    // statement lasts as long as its reader takes (a pager), so the server's
    // statement bound is lifted for it alone; a server that stops sending is
    // still left after the bound, on this side.
    Answer Each(const std::string& sql, const std::vector<Param>& params,
                const std::function<void(Row&)>& each, int atMost) override
    {
        if (atMost > 0 && static_cast<std::size_t>(atMost) <= kWholePage)
            return Statement(sql, params, &each);
        const bool own = !connection_ || PQtransactionStatus(connection_) == PQTRANS_IDLE;
        if (own) {
            if (Answer begun = Run("BEGIN", {}); !begun.Ok())
                return begun;
        }
        Answer answer = Run("SET LOCAL statement_timeout = 0", {});
        if (answer.Ok())
            answer = Stream(Bound(sql, params), each);
        if (own) {
            Answer ended = Run(answer.Ok() ? "COMMIT" : "ROLLBACK", {});
            if (answer.Ok())
                answer = std::move(ended);
        } else if (answer.Ok()) {
            answer = Run("SET LOCAL statement_timeout = " + std::to_string(StatementBound()), {});
        }
        return answer;
    }

    Answer BeginWrite() override { return Run("BEGIN", {}); }
    Answer BeginSchemaChange() override
    {
        Answer begun = Run("BEGIN", {});
        if (!begun.Ok())
            return begun;
        Answer locked = Run("SELECT pg_advisory_xact_lock(?)", {std::int64_t{kApplicationId}});
        if (!locked.Ok())
            Run("ROLLBACK", {});
        return locked;
    }
    const char* LockRow() const override { return " FOR UPDATE"; }
    const char* TableExists() const override
    {
        return "SELECT COUNT(*) FROM pg_catalog.pg_tables WHERE schemaname = current_schema() AND tablename = ?";
    }
    const char* ByteOrder() const override { return " COLLATE \"C\""; }
    const char* IdColumn() const override { return "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"; }
    const char* BlobType() const override { return "BYTEA"; }
    std::string Where() const override { return where_; }

private:
    // Rows go to each, or into the answer.
    Answer Statement(const std::string& sql, const std::vector<Param>& params,
                     const std::function<void(Row&)>* each)
    {
        const bool rollback = sql == "ROLLBACK";
        if (clock_.Over() && !rollback)
            return Locked();
        const bool outside = !connection_ || PQtransactionStatus(connection_) == PQTRANS_IDLE;
        // A connection lost between statements is made again, once.
        bool reconnected = false;
        if (outside && !rollback && !Alive()) {
            if (const std::string why = Connect(); !why.empty())
                return {Fault::Gone, why, {}};
            reconnected = true;
        }
        if (clock_.Waiting() && !rollback)
            Exec(Bound("SET lock_timeout = " + std::to_string(ServerBound(clock_.Left())), {}), false);
        const Bound bound(sql, params);
        bool delivered = false;
        const std::function<void(Row&)> counted = [&](Row& row) {
            delivered = true;
            (*each)(row);
        };
        Answer answer = Exec(bound, false, each ? &counted : nullptr);
        // What ran outside a transaction and only read or began one may run again.
        const bool repeatable = sql.rfind("SELECT", 0) == 0 || sql == "BEGIN";
        if (answer.fault == Fault::Gone && outside && repeatable && !reconnected && !stalled_ && !delivered) {
            if (const std::string why = Connect(); !why.empty())
                return {Fault::Gone, why, {}};
            answer = Exec(bound, false, each ? &counted : nullptr);
        }
        if (answer.Ok() && !rollback) {
            if (clock_.Waiting())
                Exec(Bound("SET lock_timeout = " + std::to_string(ServerBound(clock_.Bound())), {}), false);
            clock_.Done();
            holders_.clear();
        }
        return answer;
    }

    // The server's bound on a statement: a little before this side's, so
    // that it is the server that says what held it.
    long long StatementBound() const { return static_cast<long long>(clock_.Bound().count()) * 9 / 10; }

    // A lock's wait, ended before the statement's (nine tenths of the
    // bound), so that a lock is told as one.
    static long long ServerBound(std::chrono::milliseconds bound)
    {
        return std::max(1LL, static_cast<long long>(bound.count()) * 8 / 10);
    }

    std::string Said(const char* text) const { return OneLine(Scrub(text ? text : "", secrets_)); }

    // What held the book the last time the server said so, kept for the
    // rest of the same wait.
    Answer Locked() const
    {
        return {Fault::Busy,
                "locked by another program" + (holders_.empty() ? std::string() : " (" + holders_ + ")") +
                    "; gave up after " + BoundText(clock_.Bound()),
                {}};
    }

    // Who holds the book, as far as the server tells: the sessions with more
    // than a reader's lock on its tables, or a writer's lock of the book.
    // Asked on a connection of its own: this one may be in a transaction the
    // timeout ended.
    std::string Holders() const
    {
        const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
        const char* values[] = {"2", "zuvo", text_.c_str(), nullptr};
        PGconn* asker = PQconnectdbParams(keywords, values, 1);
        std::string said;
        if (asker && PQstatus(asker) == CONNECTION_OK) {
            PQclear(PQexec(asker, "SET statement_timeout = 1000"));
            const std::string waiter = std::to_string(connection_ ? PQbackendPID(connection_) : 0);
            const char* params[] = {waiter.c_str()};
            PGresult* result = PQexecParams(
                asker,
                "SELECT DISTINCT a.application_name, a.usename, COALESCE(host(a.client_addr), '') "
                "FROM pg_catalog.pg_locks l JOIN pg_catalog.pg_stat_activity a ON a.pid = l.pid "
                "WHERE l.granted AND l.pid <> $1::int AND l.pid <> pg_backend_pid() "
                "AND l.database = (SELECT oid FROM pg_catalog.pg_database WHERE datname = current_database()) "
                "AND (l.locktype = 'advisory' OR (l.locktype = 'relation' AND l.mode <> 'AccessShareLock' "
                "AND l.relation IN (SELECT c.oid FROM pg_catalog.pg_class c "
                "WHERE c.relname IN ('zuvo_sites', 'zuvo_snapshots')))) "
                "LIMIT 3",
                1, nullptr, params, nullptr, nullptr, 0);
            if (PQresultStatus(result) == PGRES_TUPLES_OK) {
                for (int row = 0; row < PQntuples(result); ++row) {
                    const std::string program = Plain(PQgetvalue(result, row, 0));
                    const std::string user = Plain(PQgetvalue(result, row, 1));
                    const std::string from = Plain(PQgetvalue(result, row, 2));
                    said += (said.empty() ? "" : "; ") + (program.empty() ? std::string("a program") : "\"" + program + "\"");
                    if (!user.empty())
                        said += " of user " + user;
                    if (!from.empty())
                        said += " from " + from;
                }
            }
            PQclear(result);
        }
        if (asker)
            PQfinish(asker);
        return said;
    }

    // Another session's names, one line of printable text.
    static std::string Plain(const char* text)
    {
        std::string plain = text ? text : "";
        for (char& c : plain)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                c = '?';
        return plain;
    }

    void Drop()
    {
        if (connection_)
            PQfinish(connection_);
        connection_ = nullptr;
    }

    // False when the server closed the connection since the last statement.
    bool Alive()
    {
        if (!connection_ || PQstatus(connection_) != CONNECTION_OK)
            return false;
        pollfd ready{PQsocket(connection_), POLLIN, 0};
        if (poll(&ready, 1, 0) > 0 && !PQconsumeInput(connection_))
            return false;
        return PQstatus(connection_) == CONNECTION_OK;
    }

    // Sends one statement and waits for its results until the bound; a
    // server that does not answer by then is left.
    Answer Exec(const Bound& bound, bool simple, const std::function<void(Row&)>* each = nullptr)
    {
        if (!connection_)
            return {Fault::Gone, "not connected", {}};
        if (!Send(bound, simple))
            return Read(nullptr);
        const auto deadline = WaitClockType::now() + clock_.Bound();
        Answer answer;
        bool first = true;
        for (;;) {
            if (Answer waited = Await(deadline); !waited.Ok())
                return waited;
            PGresult* result = PQgetResult(connection_);
            if (!result)
                break;
            // The first fault is the one to tell; the rest is drained.
            Answer one;
            if (each && PQresultStatus(result) == PGRES_TUPLES_OK)
                Deliver(result, *each);
            else
                one = Read(result);
            if (first || (answer.Ok() && !one.Ok()))
                answer = std::move(one);
            first = false;
            PQclear(result);
        }
        return answer;
    }

    bool Send(const Bound& bound, bool simple)
    {
        stalled_ = false;
        return simple ? PQsendQuery(connection_, bound.text.c_str())
                      : PQsendQueryParams(connection_, bound.text.c_str(), bound.Count(), nullptr,
                                          bound.values.data(), bound.lengths.data(), bound.formats.data(), 0);
    }

    // Until libpq holds a whole result. A server silent until the deadline
    // is left: not lost but stalled, and asking again would wait as long.
    Answer Await(WaitClockType::time_point deadline)
    {
        while (PQisBusy(connection_)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - WaitClockType::now()).count();
            pollfd ready{PQsocket(connection_), POLLIN, 0};
            if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) == 0) {
                Drop();
                stalled_ = true;
                return {Fault::Gone, "the server did not answer within " + BoundText(clock_.Bound()), {}};
            }
            if (!PQconsumeInput(connection_))
                break;
        }
        return {};
    }

    // One statement's rows, a row at a time as they arrive, to each.
    Answer Stream(const Bound& bound, const std::function<void(Row&)>& each)
    {
        if (!connection_)
            return {Fault::Gone, "not connected", {}};
        if (!Send(bound, false) || !PQsetSingleRowMode(connection_)) {
            Answer unsent = Read(nullptr);
            Drop();
            return unsent;
        }
        bool finished = false;
        Answer answer;
        try {
            BatchAhead ahead([this, &finished](Batch& batch) { return ReadRows(batch, finished); });
            Batch batch;
            do {
                answer = ahead.Next(batch);
                for (std::size_t i = 0; answer.Ok() && i < batch.count; ++i)
                    each(batch.rows[i]);
            } while (answer.Ok() && batch.count == kBatch);
        } catch (...) {
            // The reading thread has stopped by now; the rest is never read.
            Drop();
            throw;
        }
        // A statement left part read takes its connection with it.
        if (!finished)
            Drop();
        return answer;
    }

    // The next rows of the statement being read, a batch at most, each
    // decoded into the room of one before it; on the reading thread, while
    // the connection is its alone.
    Answer ReadRows(Batch& batch, bool& finished)
    {
        batch.count = 0;
        Answer answer;
        while (!finished && batch.count < kBatch) {
            // A deadline for each wait for the server, not for the whole list.
            if (PQisBusy(connection_)) {
                if (Answer waited = Await(WaitClockType::now() + clock_.Bound()); !waited.Ok())
                    return waited;
            }
            PGresult* result = PQgetResult(connection_);
            if (!result) {
                finished = true;
                break;
            }
            const ExecStatusType status = PQresultStatus(result);
            if (status == PGRES_SINGLE_TUPLE) {
                if (batch.rows.size() <= batch.count)
                    batch.rows.emplace_back();
                Decode(result, 0, batch.rows[batch.count++]);
            } else if (status != PGRES_TUPLES_OK && answer.Ok()) {
                // The first fault is the one to tell; the rest is drained.
                answer = Read(result);
            }
            PQclear(result);
        }
        return answer;
    }

    Answer Read(PGresult* result)
    {
        Answer answer;
        const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK)
            return answer;
        if (status != PGRES_TUPLES_OK && status != PGRES_SINGLE_TUPLE) {
            const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
            const std::string code = state ? state : "";
            answer.text = Said(result ? PQresultErrorMessage(result) : PQerrorMessage(connection_));
            if (answer.text.empty())
                answer.text = Said(PQerrorMessage(connection_));
            if (PQstatus(connection_) != CONNECTION_OK || code.rfind("08", 0) == 0 || code.rfind("57P", 0) == 0)
                answer.fault = Fault::Gone;
            else if (code == "23505")
                answer.fault = Fault::Conflict;
            else if (code == "55P03") {
                // A lock held past the server's timeout: this wait is over.
                holders_ = Holders();
                answer = Locked();
                clock_.Expire();
            } else if (code == "40001" || code == "40P01") {
                answer.fault = Fault::Busy;
                clock_.Deadline();
            } else if (code == "57014")
                answer.text = "the server gave up on a statement after " + BoundText(clock_.Bound());
            else
                answer.fault = Fault::Other;
            if (answer.fault == Fault::None)
                answer.fault = Fault::Other;
            return answer;
        }
        const int rows = PQntuples(result);
        answer.rows.resize(static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r)
            Decode(result, r, answer.rows[static_cast<std::size_t>(r)]);
        return answer;
    }

    // Each row of a result to each in turn, decoded into one row whose cells
    // keep their room from one to the next.
    void Deliver(PGresult* result, const std::function<void(Row&)>& each)
    {
        const int rows = PQntuples(result);
        for (int r = 0; r < rows; ++r) {
            Decode(result, r, row_);
            each(row_);
        }
    }

    static void Decode(PGresult* result, int r, Row& row)
    {
        const int columns = PQnfields(result);
        row.resize(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            auto& cell = row[static_cast<std::size_t>(c)];
            if (PQgetisnull(result, r, c)) {
                cell.reset();
                continue;
            }
            if (!cell)
                cell.emplace();
            if (PQftype(result, c) == kByteaType) {
                std::size_t size = 0;
                unsigned char* bytes =
                    PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(result, r, c)), &size);
                cell->assign(reinterpret_cast<const char*>(bytes), size);
                PQfreemem(bytes);
            } else {
                cell->assign(PQgetvalue(result, r, c), static_cast<std::size_t>(PQgetlength(result, r, c)));
            }
        }
    }

    std::string text_;
    std::string where_;
    std::vector<std::string> secrets_;
    WaitClock clock_;
    PGconn* connection_ = nullptr;
    bool stalled_ = false;
    Row row_;
    std::string holders_;
};

}  // namespace

Result<std::unique_ptr<Store>> ConnectPostgres(const std::string& text, std::chrono::milliseconds bound)
{
    auto store = std::make_unique<PostgresStore>(text, bound);
    if (const std::string why = store->Connect(); !why.empty())
        return {Status::Failed("cannot reach the site book " + store->Where() + ": " + why), nullptr};
    return {{}, std::move(store)};
}

}  // namespace zuvo::sites::detail
