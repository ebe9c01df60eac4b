// The communication module loaded at run time; every operation may be absent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "linkport/LinkPort.h"
#include "text/Status.h"

namespace zuvo {

using LinkHandleValue = LinkHandle;

// Where the module was looked for, in order, and the first place that held it.
struct ModuleSearch {
    std::string found;                // empty: in none of them
    std::vector<std::string> looked;  // every file looked for, up to the one found

    // "Looked for libLinkPort.so in: A, B" for the log.
    std::string LookedText() const;
};

// Typed from the module's own header, so the two cannot drift apart.
struct LinkModuleOps {
    decltype(&::ConfigParams) ConfigParams = nullptr;
    decltype(&::WaitForConnect) WaitForConnect = nullptr;
    decltype(&::GetErrorString) GetErrorString = nullptr;
    decltype(&::ClearBuffers) ClearBuffers = nullptr;
    decltype(&::SendBuffer) SendBuffer = nullptr;
    decltype(&::IsBufferNotEmpty) IsBufferNotEmpty = nullptr;
    decltype(&::ReadBuffer) ReadBuffer = nullptr;
    decltype(&::Disconnection) Disconnection = nullptr;
    // Optional extras.
    decltype(&::WaitForData) WaitForData = nullptr;
    decltype(&::WaitForDataOrWake) WaitForDataOrWake = nullptr;
};

// A module file whose code may run here: it and its folder are writable by
// no one but their owner (a folder with the sticky bit excepted), and that
// owner is root or the user running the program. Refused (or Failed when
// the file cannot be looked at) with the reason.
Status TrustedModuleFile(const std::string& path);

class LinkModule {
public:
    static constexpr const char* kFileName = "libLinkPort.so";

    LinkModule() = default;
    ~LinkModule() { Unload(); }
    LinkModule(const LinkModule&) = delete;
    LinkModule& operator=(const LinkModule&) = delete;

    // Not Ok when the file may not be trusted (TrustedModuleFile) or dlopen
    // fails, with the reason or dlerror's text.
    Status Load(const std::string& path);
    void Unload();
    bool Loaded() const { return handle_ != nullptr; }
    const LinkModuleOps& Ops() const { return ops_; }

    // The directory of the running executable, with a trailing '/'.
    static std::string ExecutableDir();

    // The folders looked in when no path is named, for a program in exeDir:
    // exeDir itself (the build tree), then the project's private library
    // folder of the installed layout, reached from exeDir so that a tree
    // installed under any prefix finds its own, then that folder under the
    // prefix the build was configured for. Each with a trailing '/', no
    // duplicates.
    static std::vector<std::string> SearchDirs(const std::string& exeDir);
    // A named path is the only place looked: a module chosen by hand is never
    // replaced by another copy; a bare name means the file in the current
    // folder, never one the library path finds. Otherwise kFileName in each
    // of dirs.
    static ModuleSearch Find(const std::string& namedPath, const std::vector<std::string>& dirs);
    static ModuleSearch Find(const std::string& namedPath) { return Find(namedPath, SearchDirs(ExecutableDir())); }

private:
    void* handle_ = nullptr;
    LinkModuleOps ops_{};
};

}  // namespace zuvo
