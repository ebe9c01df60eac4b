// The three standard descriptors, made safe before anything else opens a file.
#pragma once

namespace zuvo::os {

// Opens /dev/null onto each of descriptors 0, 1 and 2 that is closed, so that
// the next file or port the program opens never becomes its standard input,
// output or error (a port opened as descriptor 1 would get every printed
// line). The first thing each program's main does.
void OpenClosedStandardFds();

}  // namespace zuvo::os
