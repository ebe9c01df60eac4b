// Reading and writing files named by the user, who may name anything: a pipe,
// a FIFO nobody writes to, a device, a link that leads nowhere.
#pragma once

#include <cstddef>
#include <string>

#include "text/Status.h"

namespace zuvo {

// No configuration file comes near this; anything larger is not one.
constexpr std::size_t kMaxConfigFileBytes = 16u << 20;

// Reads the whole of path into bytes, once: a regular file, or a pipe or FIFO
// (read to its end; one with no writer reads as empty instead of blocking).
// Directories, devices, sockets and anything over maxBytes are refused.
// Failed with "<path>: <reason>".
Status ReadWholeFile(const std::string& path, std::string& bytes, std::size_t maxBytes = kMaxConfigFileBytes);

// What a path that a file is to be written to leads to.
enum class WriteTarget {
    Missing,  // nothing there yet (its folder may still be missing)
    Regular,  // a regular file, or a symbolic link that leads to one
    Stream,   // a device, FIFO or socket: written in place, never replaced
    Refused,  // a folder, a dangling link or a loop of links
};

struct TargetCheck : Status {
    WriteTarget target = WriteTarget::Missing;
};
// Classifies path, following symbolic links: Failed with "<path>: <reason>"
// for WriteTarget::Refused, Done otherwise.
TargetCheck ClassifyWriteTarget(const std::string& path);

}  // namespace zuvo
