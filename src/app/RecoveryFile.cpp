/*
 * Keeps the configurator's unsaved work in a file beside the comm log and reads it back on the
 * next start. WriteRecoveryFile writes the tables to a mkstemp scratch file, reads that back to
 * add the configuration's name under Recovery, and saves the result to the real path.
 * ReadRecoveryFile and RestoreQuestion turn the file into the question asked at start-up.
 * RecoveryKeeper's timer calls Keep, which rewrites the file only when the tables or name changed
 * since its own last write, and removes it once nothing is unsaved.
 */
#include "app/RecoveryFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/ConfigFile.h"
#include "core/Configurator.h"
#include "link/CommLog.h"
#include "protocol/ConfigCodec.h"

namespace zuvo::app {

namespace {

constexpr const char* kSection = "Recovery";
constexpr const char* kNameKey = "Configuration";

}  // namespace

// The directory of the comm log's default path, with recovery.zuvo appended; the writer, the
// reader and Remove all take the path from here, so they agree on one file.
std::string RecoveryFilePath(const std::string& programName)
{
    return (std::filesystem::path(CommLog::DefaultPath(programName)).parent_path() / "recovery.zuvo").string();
}

Result<std::string> WriteRecoveryFile(Configurator& core)
{
    Result<std::string> kept;
    if (!core.IsUnsaved())
        return kept;
    const std::string file = RecoveryFilePath(core.Options().programName);
    // The tables go to a fresh file of the user's alone first: nothing of an
    // older recovery may mix in, and the older one stays whole until the
    // new one replaces it in one step.
    std::string fresh = file + ".XXXXXX";
    // mkstemp rewrites the six X's in fresh in place, so from here on fresh names the scratch file
    // it created.
    const int fd = ::mkstemp(fresh.data());
    if (fd < 0) {
        kept.outcome = Outcome::Failed;
        kept.text = file + ": " + std::strerror(errno);
        return kept;
    }
    ::close(fd);
    IniFile ini;
    Status written = WriteConfigFile(fresh, core.CurrentConfiguration());
    // The tables are written to the scratch file and read back into ini, so that the name can be
    // added under Recovery before the one save to the real path.
    if (written.Ok())
        written = ini.Load(fresh);
    if (written.Ok()) {
        ini.Set(kSection, kNameKey, core.ConfigurationName());
        // The replacement takes the old file's rights: the user's alone.
        if (::chmod(file.c_str(), S_IRUSR | S_IWUSR) != 0 && errno == ENOENT) {
            const int made = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
            if (made >= 0)
                ::close(made);
        }
        written = ini.Save(file);
    }
    std::remove(fresh.c_str());
    // Copies the write's outcome and message into the Status part of the result.
    static_cast<Status&>(kept) = std::move(written);
    if (kept.Ok())
        kept.value = file;
    return kept;
}

std::optional<KeptWork> ReadRecoveryFile(const std::string& programName)
{
    const std::string path = RecoveryFilePath(programName);
    KeptWork work;
    if (!work.file.Load(path).Ok() || !HoldsConfiguration(work.file))
        return std::nullopt;
    work.name = work.file.Get(kSection, kNameKey);
    // A file with no name under Recovery is offered as a new configuration.
    if (work.name.empty())
        work.name = kNewConfigName;
    work.kept = QFileInfo(QFile::decodeName(path.c_str())).lastModified();
    for (const Place& place : ConfigurationFromFile(work.file).places)
        work.devices += !place.device.Empty();
    return work;
}

std::string RestoreQuestion(const KeptWork& work)
{
    const std::string what = NamesAFile(work.name) ? work.name : "a new configuration";
    // Only exactly one takes the singular: 1 gives "1 device", 0 gives "0 devices", 4 gives "4
    // devices".
    const std::string devices = work.devices == 1 ? "1 device" : std::to_string(work.devices) + " devices";
    const std::string when = QLocale().toString(work.kept, QLocale::ShortFormat).toStdString();
    return "Changes to " + what + " (" + devices + ") were not saved when the program last ended. They were kept on " +
           when + ".\n\nRestore them to the tables, or discard them?";
}

RecoveryKeeper::RecoveryKeeper(Configurator& core, int intervalMs, QObject* parent) : QObject(parent), core_(core)
{
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] { Keep(); });
}

void RecoveryKeeper::Start()
{
    timer_.start();
}

std::string RecoveryKeeper::Keep()
{
    if (!core_.IsUnsaved()) {
        Remove();
        return {};
    }
    const std::string file = RecoveryFilePath(core_.Options().programName);
    std::pair<Configuration, std::string> now{core_.CurrentConfiguration(), core_.ConfigurationName()};
    // With tables and name unchanged and the file still on disk nothing is rewritten; a file
    // deleted from outside is written again at the next tick.
    if (written_ && *written_ == now && QFile::exists(QFile::decodeName(file.c_str())))
        return file;
    Result<std::string> kept = WriteRecoveryFile(core_);
    if (!kept.Ok()) {
        // Told once per kind of failure, not at every tick.
        if (kept.text != lastError_)
            std::fprintf(stderr, "zuvo-config: the unsaved configuration could not be kept: %s\n", kept.text.c_str());
        lastError_ = kept.text;
        return {};
    }
    lastError_.clear();
    written_ = std::move(now);
    return kept.value;
}

void RecoveryKeeper::Remove()
{
    // Forgetting the last write makes the next Keep write again even when the tables match it.
    written_.reset();
    std::remove(RecoveryFilePath(core_.Options().programName).c_str());
}

}  // namespace zuvo::app
