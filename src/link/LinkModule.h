// The communication module loaded at run time; every operation may be absent.
#pragma once

#include <cstdint>
#include <string>

namespace zuvo {

using LinkHandleValue = std::intptr_t;

struct LinkModuleOps {
    void (*ConfigParams)(const char*, const char*) = nullptr;
    LinkHandleValue (*WaitForConnect)(const char*) = nullptr;
    void (*GetErrorString)(char*, int) = nullptr;
    void (*ClearBuffers)(LinkHandleValue) = nullptr;
    int (*SendBuffer)(LinkHandleValue, const unsigned char*, unsigned short) = nullptr;
    int (*IsBufferNotEmpty)(LinkHandleValue) = nullptr;
    int (*ReadBuffer)(LinkHandleValue, unsigned char*, int) = nullptr;
    void (*Disconnection)(LinkHandleValue*) = nullptr;
    int (*WaitForData)(LinkHandleValue, int) = nullptr;  // optional extra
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
