#pragma once

#include "sim/Receiver.h"

namespace zuvo::sim {

// A few devices and outputs, so that a first read-out shows something.
StoredConfig DemoStoredConfig();

}  // namespace zuvo::sim
