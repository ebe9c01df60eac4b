// Folders for the program's private files, such as the socket a second start
// hands its file over through: they must belong to the user and let nobody
// else in, or another local user could listen there first.
#pragma once

#include <string>
#include <sys/types.h>

#include "text/Status.h"

namespace zuvo::os {

// True when path is a folder (not a link to one) owned by the effective user
// with no rights for group or others; Refused (Failed where it cannot be
// looked at) with the reason otherwise.
Status IsPrivateFolder(const std::string& path);

// $XDG_RUNTIME_DIR when it is private; otherwise <temporary folder>/<name>-<uid>,
// made with mode 0700 when missing and then checked. Not Ok (and an empty
// value) where neither is private: the caller then does without.
Result<std::string> PrivateRuntimeFolder(const std::string& name);

// The user id of the process at the other end of a connected local socket,
// or -1 when the system does not say.
long PeerUid(int socketFd);
// True when that process runs as the same (effective) user as this one.
bool PeerIsSameUser(int socketFd);

}  // namespace zuvo::os
