// The commands of zuvo-cli, one file each; each returns the exit status.
#pragma once

#include "cli/Session.h"

namespace zuvo::cli {

int CmdPorts();
int CmdRead(const Args& args);
int CmdWrite(const Args& args);
int CmdLearn(const Args& args);
int CmdShow(const Args& args);
int CmdMonitor(const Args& args);
int CmdDiff(const Args& args);
int CmdFind(const Args& args);
int CmdSite(const Args& args);
// site check (SiteCheck.cpp).
int CmdSiteCheck(const Args& args);

// SendConfiguration with signals held off until every list has gone out
// (Write.cpp). After a signal it disconnects, says what the send did (as far
// as the receiver answered) and ends the run (Interrupted); a second signal
// stops the send where it is.
CommandResult SendWhole(Session& session, const std::string& what);
// Disconnects, says what the send did, and ends the run (Interrupted).
// cut: a second signal stopped the send before every list was answered.
[[noreturn]] void EndAfterSend(Session& session, const SendProgress& progress, const std::string& what, bool cut);

}  // namespace zuvo::cli
