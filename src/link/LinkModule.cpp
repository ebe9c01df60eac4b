#include "link/LinkModule.h"

#include <dlfcn.h>

#include <mutex>

namespace zuvo {

namespace {

// Probes load the module from several threads at once. The loader already
// runs a module's initialisers before a second dlopen returns, but under its
// own lock, which the thread checker cannot see; one lock of ours says so.
std::mutex gLoaderMutex;

template <typename Fn>
void Bind(void* handle, const char* name, Fn& slot)
{
    // dlsym hands back an object pointer; the module exports functions.
    void* symbol = dlsym(handle, name);
    slot = reinterpret_cast<Fn>(symbol);
}

}  // namespace

Status LinkModule::Load(const std::string& path)
{
    Unload();
    std::lock_guard lock(gLoaderMutex);
    Result<void*> opened = os::OpenModule(path);
    if (!opened.Ok())
        return opened;
    handle_ = opened.value;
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
    return Status::Done();
}

void LinkModule::Unload()
{
    ops_ = LinkModuleOps{};
    if (handle_) {
        std::lock_guard lock(gLoaderMutex);
        dlclose(handle_);
        handle_ = nullptr;
    }
}

}  // namespace zuvo
