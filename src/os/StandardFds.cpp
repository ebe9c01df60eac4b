#include "os/StandardFds.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zuvo::os {

void OpenClosedStandardFds()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is this one: those below are open by now.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened < 0)
            ::_exit(127);  // nowhere safe to go: better no run than a port on stdout
        if (opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

}  // namespace zuvo::os
