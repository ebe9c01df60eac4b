// The communication module loaded at run time; every operation may be absent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "linkport/LinkPort.h"
#include "os/ModuleFile.h"
#include "text/Status.h"

namespace zuvo {

using LinkHandleValue = LinkHandle;

using os::ModuleSearch;
using os::TrustedModuleFile;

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
    static std::string ExecutableDir() { return os::ExecutableDir(); }

    // The folders looked in when no path is named, for a program in exeDir:
    // exeDir itself (the build tree), then the project's private library
    // folder of the installed layout, reached from exeDir so that a tree
    // installed under any prefix finds its own, then that folder under the
    // prefix the build was configured for. Each with a trailing '/', no
    // duplicates.
    static std::vector<std::string> SearchDirs(const std::string& exeDir) { return os::ModuleDirs(exeDir); }
    // A named path is the only place looked: a module chosen by hand is never
    // replaced by another copy; a bare name means the file in the current
    // folder, never one the library path finds. Otherwise kFileName in each
    // of dirs.
    static ModuleSearch Find(const std::string& namedPath, const std::vector<std::string>& dirs)
    {
        return os::FindModule(kFileName, namedPath, dirs);
    }
    static ModuleSearch Find(const std::string& namedPath) { return Find(namedPath, SearchDirs(ExecutableDir())); }

private:
    void* handle_ = nullptr;
    LinkModuleOps ops_{};
};

}  // namespace zuvo
