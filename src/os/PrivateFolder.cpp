#include "os/PrivateFolder.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zuvo::os {

namespace {

bool Fail(std::string* reason, const std::string& text)
{
    if (reason)
        *reason = text;
    return false;
}

}  // namespace

bool IsPrivateFolder(const std::string& path, std::string* reason)
{
    struct stat st {};
    if (path.empty() || path[0] != '/')
        return Fail(reason, "\"" + path + "\" is not an absolute path");
    if (::lstat(path.c_str(), &st) != 0)
        return Fail(reason, path + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return Fail(reason, path + " is not a folder");
    if (st.st_uid != ::geteuid())
        return Fail(reason, path + " belongs to another user (uid " + std::to_string(st.st_uid) + ")");
    if ((st.st_mode & 077) != 0)
        return Fail(reason, path + " may be used by other users (mode " + std::to_string((st.st_mode >> 6) & 7) +
                                std::to_string((st.st_mode >> 3) & 7) + std::to_string(st.st_mode & 7) + ")");
    return true;
}

std::string PrivateRuntimeFolder(const std::string& name, std::string* reason)
{
    std::string why;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        std::string dir = runtime;
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        if (IsPrivateFolder(dir, &why))
            return dir;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp == '/' ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    const std::string dir = base + "/" + name + "-" + std::to_string(::geteuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        Fail(reason, dir + ": " + std::strerror(errno));
        return {};
    }
    // Whoever made it (we, or someone before us) it must be ours alone now.
    if (!IsPrivateFolder(dir, &why)) {
        Fail(reason, why);
        return {};
    }
    return dir;
}

long PeerUid(int socketFd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return -1;
    return static_cast<long>(credentials.uid);
}

bool PeerIsSameUser(int socketFd)
{
    return PeerUid(socketFd) == static_cast<long>(::geteuid());
}

}  // namespace zuvo::os
