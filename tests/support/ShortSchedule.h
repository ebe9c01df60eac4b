// The line's fixed pauses cut short for tests that do not measure them: each
// connect, read-out, send and disconnect then takes a tenth of its time. A
// test whose faults must land inside the real pauses keeps the programs'
// own schedule (a LineSchedule as it is made).
#pragma once

#include "text/Clock.h"

namespace zuvo::test {

// The waits for an answer (acknowledgement, reply) stay as they are: they
// end early when the answer comes, and a slow machine still needs them.
inline LineSchedule ShortSchedule()
{
    LineSchedule schedule;
    schedule.moduleSettleMs = 10;
    schedule.stopSignalMs = 30;
    schedule.pumpPauseMs = 30;
    schedule.replyGraceMs = 10;
    return schedule;
}

}  // namespace zuvo::test
