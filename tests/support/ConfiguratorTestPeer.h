// What tests reach inside the core without widening its public face.
#pragma once

#include <cstdint>

#include "core/Configurator.h"

namespace zuvo {

class ConfiguratorTestPeer {
public:
    // As if a command had sent a request and now waited for its reply.
    static void Await(Configurator& core, std::uint8_t id, int list = -1)
    {
        core.awaitedId_ = id;
        core.awaitedList_ = list;
    }
};

}  // namespace zuvo
