// The line's fixed pauses cut short for test programs that do not measure
// them: each connect, read-out, send and disconnect then takes a tenth of
// its time. A test whose faults must land inside the real pauses keeps the
// program's own schedule with ProgramSchedule for its lifetime.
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

class ProgramSchedule {
public:
    ProgramSchedule() : saved_(Schedule()) { MutableSchedule() = LineSchedule{}; }
    ~ProgramSchedule() { MutableSchedule() = saved_; }
    ProgramSchedule(const ProgramSchedule&) = delete;
    ProgramSchedule& operator=(const ProgramSchedule&) = delete;

private:
    LineSchedule saved_;
};

}  // namespace zuvo::test
