// The start that read and learn share: what they will write (--out, a site)
// checked before the line is touched, then the receiver connected and read.
#pragma once

#include <optional>
#include <string>

#include "cli/Session.h"
#include "cli/Sites.h"

namespace zuvo::cli {

// No file argument, a writable --out, the site to store into; throws
// UsageError (naming command) or the file's error, with nothing sent.
std::optional<SiteTarget> CheckedOutputs(const Args& args, const std::string& command);

// The port the arguments or the site name, connected and read; none when it
// failed (the session has told why).
std::optional<std::string> ConnectAndReadOut(Session& session, const Args& args,
                                             const std::optional<SiteTarget>& site);

}  // namespace zuvo::cli
