// Reading the receiver beside the window's tables: a send checked by reading
// it back, and the receiver's configuration for a comparison.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Configurator.h"
#include "protocol/Compare.h"

namespace zuvo {

struct VerifiedSend {
    CommandResult sent;        // what SendConfiguration came to
    CommandResult readBack;    // the read-back's result; Refused when nothing was read back
    std::vector<Difference> differences;  // sent (a) against read back (b)

    // Sent whole, read back whole, and the same.
    bool Verified() const
    {
        return sent.outcome == Outcome::Done && readBack.Ok() && differences.empty();
    }
};

// After a send that came to sent: when it went out whole, the receiver read
// back into a value of its own and compared with the copy that was sent.
VerifiedSend VerifySent(Configurator& core, const CommandResult& sent);
// SendConfiguration, then VerifySent.
VerifiedSend SendAndVerify(Configurator& core);

// The receiver's configuration read into tables of their own (no descriptions);
// not Ok, and why, when it did not come back whole.
Result<Configuration> ReadReceiver(Configurator& core);

}  // namespace zuvo
