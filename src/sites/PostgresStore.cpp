// The site book on a PostgreSQL server, shared by a company's technicians.
// The password comes from libpq's own sources (the URL, PGPASSWORD, the
// password file); it is masked in everything this store says.
#include <libpq-fe.h>

#include <string>
#include <vector>

#include "sites/Store.h"

namespace zuvo::sites::detail {

namespace {

constexpr unsigned kByteaType = 17;

// The password the connection string holds, to be kept out of every message.
std::string PasswordIn(const std::string& url)
{
    std::string password;
    char* error = nullptr;
    if (PQconninfoOption* options = PQconninfoParse(url.c_str(), &error)) {
        for (PQconninfoOption* option = options; option->keyword; ++option)
            if (std::string(option->keyword) == "password" && option->val)
                password = option->val;
        PQconninfoFree(options);
    }
    PQfreemem(error);
    return password;
}

std::string Scrubbed(std::string text, const std::string& password)
{
    if (!password.empty())
        for (std::size_t at = text.find(password); at != std::string::npos; at = text.find(password, at + 3))
            text.replace(at, password.size(), "***");
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    // libpq's messages come in lines; the book reports one.
    for (char& c : text)
        if (c == '\n' || c == '\t')
            c = ' ';
    return text;
}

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
    PostgresStore(PGconn* connection, std::string where, std::string password)
        : connection_(connection), where_(std::move(where)), password_(std::move(password))
    {
    }
    ~PostgresStore() override { PQfinish(connection_); }

    Answer Run(const std::string& sql, const std::vector<Param>& params) override
    {
        const Bound bound(sql, params);
        PGresult* result = PQexecParams(connection_, bound.text.c_str(), bound.Count(), nullptr, bound.values.data(),
                                        bound.lengths.data(), bound.formats.data(), 0);
        Answer answer = Read(result);
        PQclear(result);
        return answer;
    }

    // Row by row (libpq's single-row mode), so a long list is never held whole.
    Answer Each(const std::string& sql, const std::vector<Param>& params,
                const std::function<void(const Row&)>& each) override
    {
        const Bound bound(sql, params);
        if (!PQsendQueryParams(connection_, bound.text.c_str(), bound.Count(), nullptr, bound.values.data(),
                               bound.lengths.data(), bound.formats.data(), 0))
            return Read(nullptr);
        PQsetSingleRowMode(connection_);
        Answer answer;
        while (PGresult* result = PQgetResult(connection_)) {
            const ExecStatusType status = PQresultStatus(result);
            if (status == PGRES_SINGLE_TUPLE) {
                Answer one = Read(result);
                for (const Row& row : one.rows)
                    each(row);
            } else if (status != PGRES_TUPLES_OK && answer.Ok()) {
                answer = Read(result);  // the first fault is the one to tell; the rest is drained
            }
            PQclear(result);
        }
        return answer;
    }

    const char* Tuning() const override
    {
        // The book's queries are short; compiling them costs more than it saves.
        return "SET jit = off";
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
    Answer Read(PGresult* result) const
    {
        Answer answer;
        const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK)
            return answer;
        if (status != PGRES_TUPLES_OK && status != PGRES_SINGLE_TUPLE) {
            const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
            const std::string code = state ? state : "";
            answer.text = Scrubbed(result ? PQresultErrorMessage(result) : PQerrorMessage(connection_), password_);
            if (answer.text.empty())
                answer.text = Scrubbed(PQerrorMessage(connection_), password_);
            if (PQstatus(connection_) != CONNECTION_OK || code.rfind("08", 0) == 0 || code.rfind("57P", 0) == 0)
                answer.fault = Fault::Gone;
            else if (code == "23505")
                answer.fault = Fault::Conflict;
            else if (code == "40001" || code == "40P01" || code == "55P03")
                answer.fault = Fault::Busy;
            else
                answer.fault = Fault::Other;
            return answer;
        }
        const int rows = PQntuples(result);
        const int columns = PQnfields(result);
        answer.rows.reserve(static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            Row row;
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(result, r, c)) {
                    row.emplace_back();
                } else if (PQftype(result, c) == kByteaType) {
                    std::size_t size = 0;
                    unsigned char* bytes = PQunescapeBytea(
                        reinterpret_cast<const unsigned char*>(PQgetvalue(result, r, c)), &size);
                    row.emplace_back(std::string(reinterpret_cast<const char*>(bytes), size));
                    PQfreemem(bytes);
                } else {
                    row.emplace_back(std::string(PQgetvalue(result, r, c),
                                                 static_cast<std::size_t>(PQgetlength(result, r, c))));
                }
            }
            answer.rows.push_back(std::move(row));
        }
        return answer;
    }

    PGconn* connection_;
    std::string where_;
    std::string password_;
};

void Quiet(void*, const char*) {}

}  // namespace

Result<std::unique_ptr<Store>> OpenPostgres(const std::string& url)
{
    const std::string where = MaskPassword(url);
    const std::string password = PasswordIn(url);
    // A server that does not answer is given up on; the URL may say otherwise.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"10", "zuvo", url.c_str(), nullptr};
    PGconn* connection = PQconnectdbParams(keywords, values, 1);
    if (!connection)
        return {Status::Failed("cannot reach the site book " + where + ": out of memory"), nullptr};
    if (PQstatus(connection) != CONNECTION_OK) {
        const std::string text = Scrubbed(PQerrorMessage(connection), password);
        PQfinish(connection);
        return {Status::Failed("cannot reach the site book " + where + ": " + text), nullptr};
    }
    PQsetNoticeProcessor(connection, Quiet, nullptr);
    return {{}, std::make_unique<PostgresStore>(connection, where, password)};
}

}  // namespace zuvo::sites::detail
