// What the simulated receiver does with one good message from the host, apart
// from acknowledging it: the reply it owes, and changes to its configuration.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "sim/Receiver.h"

namespace zuvo::sim {

RFMSG Message(std::uint8_t id, std::initializer_list<std::uint8_t> data = {});

struct RequestOutcome {
    std::optional<RFMSG> reply;
    bool configChanged = false;
};

// Malformed requests (a list number past the last list, a wrong length) are
// answered with nothing and change nothing.
RequestOutcome HandleRequest(const RFMSG& request, const Version& version, StoredConfig& config);

}  // namespace zuvo::sim
