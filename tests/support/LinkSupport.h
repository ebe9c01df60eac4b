// Shared by the module and simulator tests: the module loaded with dlopen from
// the test program's own folder, and a host end that sends and receives frames
// through the module.
#pragma once

#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "link/Frame.h"
#include "link/LinkModule.h"
#include "linkport/LinkPort.h"
#include "PseudoTerminal.h"
#include "Records.h"

namespace linktest {

inline std::string BinDir()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// The module's operations as the program binds them, plus a handle of the
// test's own for looking up what the module exports.
struct Module : zuvo::LinkModuleOps {
    void* handle = nullptr;
    zuvo::LinkModule loaded;

    explicit Module(const std::string& file = "libLinkPort.so")
    {
        const std::string path = BinDir() + "/" + file;
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle && loaded.Load(path).Ok())
            static_cast<zuvo::LinkModuleOps&>(*this) = loaded.Ops();
    }
    ~Module()
    {
        if (handle)
            dlclose(handle);
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    LinkHandle Open(const std::string& port)
    {
        ConfigParams("ZUVO Config", (port + ",115200,8,N,1").c_str());
        return WaitForConnect("ZUVO Config");
    }

    std::string Error()
    {
        char text[1024] = {};
        GetErrorString(text, sizeof text);
        return text;
    }
};

using zuvo::test::Msg;
using zuvo::test::PseudoTerminal;

// The host's end of a line, through the module: frames out, frames in.
struct HostEnd {
    Module& module;
    LinkHandle handle = 0;
    zuvo::FrameParser parser;
    int rejected = 0;

    HostEnd(Module& m, const std::string& port) : module(m) { handle = module.Open(port); }
    ~HostEnd()
    {
        if (handle)
            module.Disconnection(&handle);
    }
    HostEnd(const HostEnd&) = delete;
    HostEnd& operator=(const HostEnd&) = delete;

    bool Send(const zuvo::RFMSG& msg)
    {
        const auto bytes = zuvo::EncodeFrame(msg);
        return SendRaw(bytes);
    }
    bool SendRaw(const std::vector<std::uint8_t>& bytes)
    {
        return module.SendBuffer(handle, bytes.data(), static_cast<unsigned short>(bytes.size())) != 0;
    }

    // Good frames (the receiver's acknowledgements included) until count of
    // them arrived or timeoutMs passed.
    std::vector<zuvo::RFMSG> Receive(std::size_t count, int timeoutMs)
    {
        std::vector<zuvo::RFMSG> out;
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + std::chrono::milliseconds(timeoutMs);
        while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
            if (!module.WaitForData(handle, 20))
                continue;
            std::uint8_t buffer[4096];
            const int n = module.ReadBuffer(handle, buffer, sizeof buffer);
            for (int i = 0; i < n; ++i) {
                // Acknowledgements are link-level and never delivered by the
                // host's parser; spot them by their fixed bytes.
                ackWindow.push_back(buffer[i]);
                if (ackWindow.size() > 5)
                    ackWindow.erase(ackWindow.begin());
                if (ackWindow == std::vector<std::uint8_t>{0xA5, 0x01, 0x05, 0x06, 0x10})
                    out.push_back(Msg(0x01));
                if (ackWindow == std::vector<std::uint8_t>{0xA5, 0x02, 0x05, 0x0C, 0x10})
                    out.push_back(Msg(0x02));
                const auto outcome = parser.Feed(buffer[i], Ms());
                if (outcome == zuvo::FrameParser::Outcome::Delivered)
                    out.push_back(parser.Delivered());
                else if (outcome == zuvo::FrameParser::Outcome::Rejected)
                    ++rejected;
            }
        }
        return out;
    }

    static std::int64_t Ms()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    std::vector<std::uint8_t> ackWindow;
};

}  // namespace linktest
