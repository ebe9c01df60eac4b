#include "link/LinkModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace zuvo {

namespace {

template <typename Fn>
void Bind(void* handle, const char* name, Fn& slot)
{
    // dlsym hands back an object pointer; the module exports functions.
    void* symbol = dlsym(handle, name);
    slot = reinterpret_cast<Fn>(symbol);
}

}  // namespace

bool LinkModule::Load(const std::string& path, std::string* error)
{
    Unload();
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            const char* text = dlerror();
            *error = text ? text : "cannot load " + path;
        }
        return false;
    }
    handle_ = handle;
    Bind(handle_, "ConfigParams", ops_.ConfigParams);
    Bind(handle_, "WaitForConnect", ops_.WaitForConnect);
    Bind(handle_, "GetErrorString", ops_.GetErrorString);
    Bind(handle_, "ClearBuffers", ops_.ClearBuffers);
    Bind(handle_, "SendBuffer", ops_.SendBuffer);
    Bind(handle_, "IsBufferNotEmpty", ops_.IsBufferNotEmpty);
    Bind(handle_, "ReadBuffer", ops_.ReadBuffer);
    Bind(handle_, "Disconnection", ops_.Disconnection);
    Bind(handle_, "WaitForData", ops_.WaitForData);
    Bind(handle_, "WaitForDataOrWake", ops_.WaitForDataOrWake);
    return true;
}

void LinkModule::Unload()
{
    ops_ = LinkModuleOps{};
    if (handle_) {
        dlclose(handle_);
        handle_ = nullptr;
    }
}

std::string LinkModule::ExecutableDir()
{
    std::vector<char> buffer(PATH_MAX + 1);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        if (static_cast<std::size_t>(n) < buffer.size()) {
            const std::string path(buffer.data(), static_cast<std::size_t>(n));
            const auto slash = path.rfind('/');
            return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace zuvo
