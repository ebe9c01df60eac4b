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
// (Write.cpp). After a signal it disconnects, says what the receiver holds
// now and ends the run (Interrupted); a second signal ends it at once.
CommandResult SendWhole(Session& session, const std::string& what);

}  // namespace zuvo::cli
