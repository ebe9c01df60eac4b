// Where the content of a report stands: read from or sent to the receiver,
// a file, a snapshot of a site, or none of these (a new configuration). A
// value; the words for it are made where the report is drawn.
#pragma once

#include <string>

namespace zuvo {

struct ContentOrigin {
    enum class Kind { New, Receiver, File, Snapshot };
    Kind kind = Kind::New;
    // Receiver: the port and when it was read or sent (UTC,
    // "YYYY-MM-DDTHH:MM:SSZ"); sent: written to it (else read from it);
    // verified: read back after the send and found the same.
    std::string port, time;
    bool sent = false;
    bool verified = false;
    // The tables were edited since: what they hold is not on the receiver
    // (Receiver), not in the file (File), not in the snapshot (Snapshot).
    bool edited = false;
    std::string path;  // File
    std::string site;  // Snapshot
    int number = 0;
};

// "SITE @N", the name a snapshot goes by.
inline std::string SnapshotName(const std::string& site, int number)
{
    return site + " @" + std::to_string(number);
}

}  // namespace zuvo
