// A simulated receiver on a pseudo-terminal: the receiver's side of the line
// protocol, a stored configuration, device messages on request and injected
// faults. It runs on a thread of its own; every public method may be called
// from any thread.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "config/ConfigFile.h"
#include "protocol/Messages.h"
#include "sim/BackgroundSaver.h"

namespace zuvo::sim {

struct Version {
    std::uint8_t swMajor = 1, swMinor = 3, hwMajor = 2, hwMinor = 0;
    bool operator==(const Version&) const = default;
};

// "MAJ.MIN/MAJ.MIN" (software/hardware), each number 0..255.
bool ParseVersion(std::string_view text, Version& out);

// What the receiver keeps: 180 device entries and the output configuration list.
struct StoredConfig {
    std::array<std::uint32_t, kPlaces> devices{};
    std::array<std::uint8_t, kOutputListDataLen> outputs{};
    bool operator==(const StoredConfig&) const = default;
};

// Empty places; every output "Not Active", 250 s momentary, 250 min supervision.
StoredConfig DefaultStoredConfig();

struct Faults {
    double corrupt = 0;  // fraction of sent bytes altered, 0..1
    double drop = 0;     // fraction of sent bytes left out, 0..1
    int delayMs = 0;     // added before every reply (acknowledgements go at once)
    bool silent = false; // acknowledges, but answers no request
    int ignoreList = -1; // device list 0..2 acknowledged when sent, but not stored (-1: none)
    bool refuseLists = false;  // device and output lists from the host refused (NAK), not stored
    int repeatMs = 0;    // every reply to a list request sent a second time this much later (0: once)
};

struct Counters {
    std::array<std::uint64_t, 256> framesById{};  // good frames from the host, by ID
    std::uint64_t badFrames = 0;    // frames from the host with a wrong CRC
    std::uint64_t framesSent = 0;   // acknowledgements, replies and device messages
    std::uint64_t repliesSent = 0;  // answers to requests
    std::uint64_t framesLost = 0;   // frames the line would not take in time
    std::uint64_t configChanges = 0;  // changes of the configuration, counted once the state file is written
    std::uint64_t AcksReceived() const { return framesById[0x01]; }
    std::uint64_t NaksReceived() const { return framesById[0x02]; }
};

struct ReceiverOptions {
    Version version;
    Faults faults;
    std::uint64_t seed = 1;
    bool paceLine = true;      // hold each frame for its time on a 115200 baud line
    std::string statePath;     // written as a configuration file whenever the configuration changes
};

class Receiver {
public:
    explicit Receiver(ReceiverOptions options = {});
    ~Receiver();
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    // Opens the pseudo-terminal and starts the thread; Failed, with the reason, when it cannot.
    Status Start();
    // Stops the thread and closes the terminal; safe to call twice.
    void Stop();
    bool Running() const;
    // The terminal end a host opens, e.g. /dev/pts/3; empty before Start.
    std::string PortPath() const;

    StoredConfig GetConfig() const;
    // Replaces the stored configuration (and writes the state file, if any).
    void SetConfig(const StoredConfig& config);
    // Starts from a configuration file; its place descriptions are kept and
    // written back with the state file.
    Status LoadConfigFile(const std::string& path);
    // Writes the current configuration now; Failed, with the reason, on failure.
    Status SaveConfigFile(const std::string& path) const;
    void SetStatePath(const std::string& path);
    // The last failure to write the state file, empty when the last write worked.
    std::string StateError() const;

    void SetVersion(const Version& version);
    Version GetVersion() const;
    void SetFaults(const Faults& faults);
    Faults GetFaults() const;
    void SetSeed(std::uint64_t seed);

    // Queues a device message (ID 0x81); false when the serial number has more
    // than 24 bits or the receiver is not running.
    bool SendDeviceMessage(std::uint32_t serial, std::uint8_t status);
    // Sends its three device lists and its output list unasked, as a
    // receiver that misbehaves might; false when not running.
    bool SendUnaskedLists();

    Counters GetCounters() const;
    void ResetCounters();
    // Waits until every queued frame has gone out and the host's end has read
    // it, at most timeoutMs; true if so.
    bool Flush(int timeoutMs) const;
    // Waits until the counters satisfy done, at most timeoutMs; true if they did.
    bool WaitFor(const std::function<bool(const Counters&)>& done, int timeoutMs) const;

    // Called on the receiver's thread with one line per frame received or sent.
    void SetTrace(std::function<void(const std::string&)> trace);

private:
    struct Outgoing {
        std::int64_t dueUs = 0;
        RFMSG msg{};
        bool reply = false;
    };

    void Run();
    void HandleFrame(const RFMSG& msg);
    void HandleBadFrame(std::uint8_t id);
    void Insert(const Outgoing& frame);
    void Queue(const RFMSG& msg, std::int64_t dueUs, bool reply);
    void SendDue(std::int64_t nowUs);
    bool WriteFrame(const RFMSG& msg);
    bool WriteAll(const std::uint8_t* bytes, std::size_t count);
    void ConfigChanged();
    void StateSaved(const Status& saved, unsigned changes);
    void Trace(const RFMSG& msg, bool fromHost);
    void Wake();  // with lock_ held, so the descriptor cannot close meanwhile
    void CloseFds();

    mutable std::mutex lock_;                 // guards everything below but the thread's own state
    mutable std::condition_variable changed_; // counters moved
    ReceiverOptions options_;
    StoredConfig config_;
    PlaceDescriptions descriptions_{};
    std::string stateError_;
    Counters counters_;
    std::deque<RFMSG> pendingDeviceMessages_;
    std::size_t unsentFrames_ = 0;  // queued, not yet written or lost
    std::function<void(const std::string&)> trace_;
    std::string portPath_;
    bool running_ = false;
    bool stopRequested_ = false;
    std::mt19937_64 rng_;

    std::thread thread_;
    int master_ = -1;
    int slave_ = -1;   // held open so the master survives the host closing its end
    int wakeFd_ = -1;

    // The thread's own state.
    std::deque<Outgoing> outgoing_;
    std::int64_t lineFreeUs_ = 0;

    // Last, so it writes what waits while the rest is still there.
    mutable BackgroundSaver saver_{[this](const Status& saved, unsigned changes) { StateSaved(saved, changes); }};
};

}  // namespace zuvo::sim
