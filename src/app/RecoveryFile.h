// Unsaved work kept in a recovery file while the program runs, so that a
// crash, a kill or a logout loses none of it; the next start offers it back.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <optional>
#include <string>
#include <utility>

#include "config/Configuration.h"
#include "config/IniFile.h"
#include "text/Status.h"

namespace zuvo {
class Configurator;
}

namespace zuvo::app {

// $XDG_STATE_HOME/<program>/recovery.zuvo (~/.local/state/... by default).
std::string RecoveryFilePath(const std::string& programName);

// When the configuration has edits not saved to a file, writes it (tables,
// descriptions, and in section "Recovery" the name it had) to the recovery
// file, replacing an older one at once (readable by the user alone). Gives
// the file's path; an empty one when there was nothing to keep.
Result<std::string> WriteRecoveryFile(Configurator& core);

// Work an earlier run kept: the file as read, the name it had, when it was kept.
struct KeptWork {
    IniFile file;
    std::string name;
    QDateTime kept;
    int devices = 0;  // places that hold a device
};
// Nothing when there is no recovery file or it holds no configuration.
std::optional<KeptWork> ReadRecoveryFile(const std::string& programName);
// The question the next start asks about it (buttons Restore and Discard).
std::string RestoreQuestion(const KeptWork& work);

// Looks at the window's work every intervalMs: writes the recovery file when
// something unsaved changed since the last write, removes it once nothing is
// unsaved. Window thread only.
class RecoveryKeeper : public QObject {
    Q_OBJECT
public:
    RecoveryKeeper(Configurator& core, int intervalMs, QObject* parent = nullptr);
    void Start();
    // Brings the file up to date now; returns its path while it holds work.
    std::string Keep();
    // The work was saved or let go on purpose: no file is left.
    void Remove();
    // No more looks: the program ends.
    void Stop() { timer_.stop(); }

private:
    Configurator& core_;
    QTimer timer_;
    // What the file holds now, as written by this run.
    std::optional<std::pair<Configuration, std::string>> written_;
    std::string lastError_;
};

}  // namespace zuvo::app
