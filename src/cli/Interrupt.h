// A signal during a command: what the run does about it, and what it tells
// the user the receiver holds afterwards.
#pragma once

#include <string>

#include "core/CommandResult.h"

namespace zuvo::cli {

// Thrown by the commands between calls of the core (whose waits end by
// themselves when the host's pump says stop) to end the run; the session's
// destructor then releases the port.
struct Interrupted {
    int signal = 0;
    bool told = false;  // what the receiver holds was said already
};

// Throws Interrupted when a signal says the run should end now: any signal
// outside a send, a second one during it. Never while unwinding.
void CheckInterrupted();
// The run should end now (see CheckInterrupted).
bool StopAsked();
// A signal has come (and may be waiting for a send to finish).
bool SignalCame();
// The first signal, 0 for none.
int FirstSignal();
// 128 + the first signal.
int InterruptedStatus();

// What a send did, in words that claim no more than the receiver answered
// or a read-back showed: "every list of WHAT was acknowledged; not verified",
// "the receiver holds WHAT (read back)", "device list 1 of WHAT was
// acknowledged; device lists 2 and 3 and the outputs were not sent"...
std::string ProgressText(const SendProgress& progress, const std::string& what);

}  // namespace zuvo::cli
