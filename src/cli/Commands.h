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

}  // namespace zuvo::cli
