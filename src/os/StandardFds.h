// The three standard descriptors, made safe before anything else opens a file.
#pragma once

namespace zuvo::os {

// What a closed standard output or error becomes.
enum class ClosedOutput {
    Discard,  // writes go nowhere and succeed
    Refuse,   // writes fail (EBADF): a run that writes there learns that nothing arrived
};

// Opens /dev/null onto each of descriptors 0, 1 and 2 that is closed, so that
// the next file or port the program opens never becomes its standard input,
// output or error (a port opened as descriptor 1 would get every printed
// line). Output descriptors are opened for writing only with Discard. The
// first thing each program's main does.
void OpenClosedStandardFds(ClosedOutput closedOutput = ClosedOutput::Discard);

}  // namespace zuvo::os
