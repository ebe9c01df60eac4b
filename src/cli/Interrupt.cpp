/*
 * Wraps the signal owner that os::SignalOwner::Current() returns, so the commands can ask whether
 * to stop and how to exit, and turns a send's SendProgress into one sentence. Each query also
 * works with no current owner: StopAsked and SignalCame are then false, FirstSignal is 0, and
 * InterruptedStatus is 130. CheckInterrupted, StopAsked and SignalCame all read the same owner, so
 * they agree on when a signal came.
 */
#include "cli/Interrupt.h"

#include <exception>
#include <vector>

#include "os/SignalOwner.h"

namespace zuvo::cli {

bool StopAsked()
{
    const os::SignalOwner* owner = os::SignalOwner::Current();
    return owner && owner->ShouldStop();
}

void CheckInterrupted()
{
    // Throwing while another exception is already unwinding, for example from a destructor, would
    // end the program through std::terminate, so the check is skipped then.
    if (StopAsked() && std::uncaught_exceptions() == 0)
        throw Interrupted{FirstSignal()};
}

bool SignalCame()
{
    return FirstSignal() != 0;
}

int FirstSignal()
{
    const os::SignalOwner* owner = os::SignalOwner::Current();
    return owner ? owner->First() : 0;
}

int InterruptedStatus()
{
    const os::SignalOwner* owner = os::SignalOwner::Current();
    // The owner's exit status is used only once a signal has been recorded; with no owner, or no
    // signal yet, the status falls back to 130.
    return owner && owner->First() != 0 ? owner->ExitStatus() : 130;
}

namespace {

// "device list 1", "device lists 1 and 2", "device lists 2 and 3 and the outputs".
std::string Names(const std::vector<std::size_t>& lists)
{
    std::vector<std::string> devices;
    bool outputs = false;
    for (std::size_t list : lists) {
        // kOutputList marks the outputs rather than a device list; every other index is zero-based
        // and is shown plus one, so index 0 reads "device list 1".
        if (list == SendProgress::kOutputList)
            outputs = true;
        else
            devices.push_back(std::to_string(list + 1));
    }
    std::string text;
    if (!devices.empty()) {
        text = devices.size() == 1 ? "device list " : "device lists ";
        // The first name gets no separator, the last gets " and " and the others get ", ": {2,3}
        // gives "device lists 2 and 3", and {1,2,3} gives "device lists 1, 2 and 3".
        for (std::size_t i = 0; i < devices.size(); ++i)
            text += (i == 0 ? "" : i + 1 == devices.size() ? " and " : ", ") + devices[i];
    }
    if (outputs)
        text += text.empty() ? "the outputs" : " and the outputs";
    return text;
}

}  // namespace

std::string ProgressText(const SendProgress& progress, const std::string& what)
{
    // The cases are checked from the strongest claim down: nothing sent, then a read-back result,
    // then every list acknowledged, and only then a breakdown per list.
    if (!progress.Begun())
        return "nothing of " + what + " was sent: the receiver holds its configuration as before";
    if (progress.verified)
        return *progress.verified ? "the receiver holds " + what + " (read back)"
                                  : "the receiver does not hold " + what + " (read back)";
    if (progress.AllAcknowledged())
        return "every list of " + what + " was acknowledged; not verified";
    using List = SendProgress::List;
    std::vector<std::size_t> taken, refused, unanswered, unsent;
    for (std::size_t list = 0; list < progress.lists.size(); ++list) {
        switch (progress.lists[list]) {
        case List::Acknowledged: taken.push_back(list); break;
        case List::Refused: refused.push_back(list); break;
        case List::Unanswered: unanswered.push_back(list); break;
        case List::NotSent: unsent.push_back(list); break;
        }
    }
    std::string text;
    const auto add = [&](const std::vector<std::size_t>& lists, const std::string& done) {
        if (lists.empty())
            return;
        // The verb is singular only for a single device list, so the outputs alone still read "the
        // outputs were".
        const bool one = lists.size() == 1 && lists[0] != SendProgress::kOutputList;
        // Only the first clause names WHAT. For example, taken {0} and unsent {1,2,outputs} give
        // "device list 1 of X was acknowledged; device lists 2 and 3 and the outputs were not
        // sent; not verified".
        text += (text.empty() ? "" : "; ") + Names(lists) + (text.empty() ? " of " + what : "") +
                (one ? " was " : " were ") + done;
    };
    add(taken, "acknowledged");
    add(refused, "refused");
    add(unanswered, "sent but not acknowledged");
    add(unsent, "not sent");
    return text + "; not verified";
}

}  // namespace zuvo::cli
