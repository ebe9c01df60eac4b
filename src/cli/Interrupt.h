// A signal during a command: what the run does about it, and what it tells
// the user the receiver holds afterwards.
#pragma once

#include <string>

namespace zuvo::cli {

// Thrown on the window thread (from the host's pump or a question) to end the
// command at once; the session's destructor then releases the port.
struct Interrupted {
    int signal = 0;
    bool told = false;  // what the receiver holds was said already
};

// Throws Interrupted when a signal says the run should end now: any signal
// outside a send, a second one during it. Never while unwinding.
void CheckInterrupted();
// A signal has come (and may be waiting for a send to finish).
bool SignalCame();
// 128 + the first signal.
int InterruptedStatus();

// What the receiver holds, for the message of an interrupted run: nothing
// sent, or what a send has sent of what so far.
void BeginSend(const std::string& what);
void EndSend();
std::string ReceiverNote();

// What went out to the receiver during a send, counted from the log lines
// of the frames sent: device lists 1 to 3 and the output list.
class SendTally {
public:
    void Reset() { lists_ = 0, outputs_ = false; }
    void Count(const std::string& logLine);
    // "all of FILE" / "device lists 1 and 2 of FILE; list 3 and the outputs as before"...
    std::string Holds(const std::string& what) const;

private:
    unsigned lists_ = 0;  // bit n: list n+1 went out
    bool outputs_ = false;
};
SendTally& Tally();

}  // namespace zuvo::cli
