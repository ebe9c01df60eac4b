#include "os/StandardFds.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zuvo::os {

void OpenClosedStandardFds(ClosedOutput closedOutput)
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Read-only, an output descriptor refuses every write.
        const int mode = fd == 0 || closedOutput == ClosedOutput::Refuse ? O_RDONLY : O_RDWR;
        // The lowest free descriptor is this one: those below are open by now.
        const int opened = ::open("/dev/null", mode);
        if (opened < 0)
            ::_exit(127);  // nowhere safe to go: better no run than a port on stdout
        if (opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

}  // namespace zuvo::os
