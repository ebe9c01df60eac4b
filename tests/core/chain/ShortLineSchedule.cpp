// Every test of this program runs on the short line schedule unless it asks
// for the program's own.
#include "ShortSchedule.h"

namespace {
[[maybe_unused]] const bool kShortened = (zuvo::MutableSchedule() = zuvo::test::ShortSchedule(), true);
}  // namespace
