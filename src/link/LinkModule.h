// The communication module loaded at run time; every operation may be absent.
#pragma once

#include <cstdint>
#include <string>

#include "linkport/LinkPort.h"

namespace zuvo {

using LinkHandleValue = LinkHandle;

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

    // False when dlopen fails; error holds dlerror's text.
    bool Load(const std::string& path, std::string* error = nullptr);
    void Unload();
    bool Loaded() const { return handle_ != nullptr; }
    const LinkModuleOps& Ops() const { return ops_; }

    // The directory of the running executable, with a trailing '/'.
    static std::string ExecutableDir();

private:
    void* handle_ = nullptr;
    LinkModuleOps ops_{};
};

}  // namespace zuvo
