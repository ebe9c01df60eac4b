/*
 * Provides a per-user runtime folder. It uses RuntimeDir as it is when IsPrivateFolder accepts it;
 * otherwise it creates TMPDIR-or-/tmp/NAME-EUID with mode 0700 and checks that folder too. PeerUid
 * and PeerIsSameUser compare a socket peer's credentials with the effective uid.
 */
#include "os/PrivateFolder.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "os/UserFolders.h"

namespace zuvo::os {

namespace {

// A not-Ok Result carrying the reason, with a default-constructed value.
Result<std::string> NoFolder(Status why)
{
    Result<std::string> none;
    static_cast<Status&>(none) = std::move(why);
    return none;
}

}  // namespace

Status IsPrivateFolder(const std::string& path)
{
    struct stat st {};
    if (path.empty() || path[0] != '/')
        return Status::Refused("\"" + path + "\" is not an absolute path");
    // lstat, so a symlink standing where the folder should be fails the folder test below.
    if (::lstat(path.c_str(), &st) != 0)
        return Status::Failed(path + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return Status::Refused(path + " is not a folder");
    if (st.st_uid != ::geteuid())
        return Status::Refused(path + " belongs to another user (uid " + std::to_string(st.st_uid) + ")");
    // Any group or other bit is refused; mode 0750 is reported as "mode 750".
    if ((st.st_mode & 077) != 0)
        return Status::Refused(path + " may be used by other users (mode " + std::to_string((st.st_mode >> 6) & 7) +
                               std::to_string((st.st_mode >> 3) & 7) + std::to_string(st.st_mode & 7) + ")");
    return Status::Done();
}

Result<std::string> PrivateRuntimeFolder(const std::string& name)
{
    Result<std::string> found;
    // The RuntimeDir folder itself is returned, without name appended.
    if (const std::string dir = RuntimeDir(); !dir.empty()) {
        if (IsPrivateFolder(dir).Ok()) {
            found.value = dir;
            return found;
        }
    }
    const char* tmp = std::getenv("TMPDIR");
    // A TMPDIR that is empty or relative is ignored in favour of /tmp.
    std::string base = tmp && *tmp == '/' ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    const std::string dir = base + "/" + name + "-" + std::to_string(::geteuid());
    // EEXIST is accepted here because the ownership and mode check below decides whether an
    // existing folder is used.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return NoFolder(Status::Failed(dir + ": " + std::strerror(errno)));
    // Whoever made it (we, or someone before us) it must be ours alone now.
    if (Status own = IsPrivateFolder(dir); !own.Ok())
        return NoFolder(std::move(own));
    found.value = dir;
    return found;
}

long PeerUid(int socketFd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // A failed call or an answer of the wrong size gives -1.
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return -1;
    return static_cast<long>(credentials.uid);
}

bool PeerIsSameUser(int socketFd)
{
    return PeerUid(socketFd) == static_cast<long>(::geteuid());
}

}  // namespace zuvo::os
