// The fleet check of the site book: each site's receiver read at its port
// and compared with the site's latest snapshot; a receiver that holds
// something else is stored as a snapshot of kind "check". The steps are apart
// so that a program may run the read-outs on threads of its own while one
// owner keeps the book: plan (book), read (ReadFleet), judge, record (book).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/Configuration.h"
#include "core/FleetRead.h"
#include "sites/SiteBook.h"
#include "text/Status.h"

namespace zuvo::fleet {

enum class Verdict { Same, Changed, Unreachable };

// Why a site without a port is not read.
constexpr const char* kNoPort = "no port is recorded for the site";
// "same", "changed", "unreachable"
const char* VerdictName(Verdict verdict);

struct SiteCheck {
    std::string site, port;
    std::optional<Configuration> latest;  // the site's latest snapshot, none without one
    int latestNumber = 0;
    bool checked = false;  // a verdict is known
    Verdict verdict = Verdict::Unreachable;
    int snapshot = 0;  // compared with, or stored; 0: none
    int differences = 0;
    std::string why;  // unreachable: why; changed: why it was not stored
};

// One entry per site named (every site of the book with all), in that order.
// A site without a port is checked at once: unreachable, saying so.
Result<std::vector<SiteCheck>> PlanChecks(sites::SiteBook& book, const std::vector<std::string>& names, bool all);

// The ports of the entries still to be read, and the entry of each.
struct Reads {
    std::vector<std::string> ports;
    std::vector<std::size_t> entryOf;
};
Reads ReadsOf(const std::vector<SiteCheck>& entries);

// The verdict on a read-out; what to store when the receiver holds
// something other than the latest snapshot.
std::optional<sites::NewSnapshot> Judge(SiteCheck& entry, const FleetReadOut& readOut);
// Where the snapshot Judge asked for went.
void Record(SiteCheck& entry, const Result<sites::Stored>& stored);

}  // namespace zuvo::fleet
