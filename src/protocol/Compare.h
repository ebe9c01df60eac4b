// Two configurations compared as the receiver would hold them: device places
// after the compaction that precedes sending, every field a device entry and
// an output entry keep, and the place descriptions when asked for.
#pragma once

#include <vector>

#include "config/Difference.h"

namespace zuvo {

// Places first (in place order), then outputs; empty when the receiver would
// hold the same from both.
std::vector<Difference> CompareConfigurations(const Configuration& a, const Configuration& b,
                                              CompareDescriptions descriptions = CompareDescriptions::No);

}  // namespace zuvo
