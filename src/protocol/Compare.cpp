#include "protocol/Compare.h"

namespace zuvo {

namespace {

// What a receiver would keep, with the descriptions moved along.
Configuration Held(const Configuration& side)
{
    const Configuration compacted = Compact(side).config;
    Configuration held = StoredForm(compacted);
    held.descriptions = compacted.descriptions;
    return held;
}

}  // namespace

std::vector<Difference> CompareConfigurations(const Configuration& a, const Configuration& b,
                                              CompareDescriptions descriptions)
{
    return Differences(Held(a), Held(b), descriptions);
}

}  // namespace zuvo
