#include "link/LinkModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>
#include <vector>

// The installed layout, set by the build from the install folders; these
// stand in where a build defines none.
#ifndef ZUVO_MODULE_DIR_FROM_BIN
#define ZUVO_MODULE_DIR_FROM_BIN "../lib/zuvo"
#endif
#ifndef ZUVO_MODULE_DIR
#define ZUVO_MODULE_DIR "/usr/local/lib/zuvo"
#endif

namespace zuvo {

namespace {

template <typename Fn>
void Bind(void* handle, const char* name, Fn& slot)
{
    // dlsym hands back an object pointer; the module exports functions.
    void* symbol = dlsym(handle, name);
    slot = reinterpret_cast<Fn>(symbol);
}

std::string WithSlash(std::string dir)
{
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

}  // namespace

std::string ModuleSearch::LookedText() const
{
    std::string text = std::string("Looked for ") + LinkModule::kFileName + " in: ";
    for (std::size_t i = 0; i < looked.size(); ++i)
        text += (i ? ", " : "") + looked[i];
    return text;
}

std::vector<std::string> LinkModule::SearchDirs(const std::string& exeDir)
{
    std::vector<std::string> candidates;
    if (!exeDir.empty()) {
        candidates.push_back(exeDir);
        candidates.push_back((std::filesystem::path(exeDir) / ZUVO_MODULE_DIR_FROM_BIN).string());
    }
    candidates.push_back(ZUVO_MODULE_DIR);
    std::vector<std::string> dirs;
    for (const std::string& candidate : candidates) {
        const std::string dir = WithSlash(std::filesystem::path(candidate).lexically_normal().string());
        if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end())
            dirs.push_back(dir);
    }
    return dirs;
}

ModuleSearch LinkModule::Find(const std::string& namedPath, const std::vector<std::string>& dirs)
{
    std::vector<std::string> candidates;
    if (!namedPath.empty())
        candidates.push_back(namedPath);
    else
        for (const std::string& dir : dirs)
            candidates.push_back(WithSlash(dir) + kFileName);
    ModuleSearch search;
    for (const std::string& path : candidates) {
        search.looked.push_back(path);
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) {
            search.found = path;
            break;
        }
    }
    return search;
}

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
