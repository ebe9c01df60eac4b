// What tests reach inside the core without widening its public face.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "core/Configurator.h"

namespace zuvo {

class ConfiguratorTestPeer {
public:
    // As if a command had sent a request and now waited for its reply.
    static void Await(Configurator& core, std::uint8_t id, int list = -1)
    {
        core.pending_.id = id;
        core.pending_.list = list;
    }
    static int LearningPlace(const Configurator& core) { return core.LearningPlace(); }
    static std::uint8_t AwaitedId(const Configurator& core) { return core.AwaitedId(); }
    // A list was sent and its acknowledgement is awaited.
    static bool AwaitsAck(const Configurator& core)
    {
        return core.pending_.ack == Configurator::PendingReply::Ack::Waiting;
    }
    static void HandleMessage(Configurator& core, const RFMSG& msg) { core.HandleMessage(msg); }
    static std::size_t QueuedMessages(const Configurator& core) { return core.QueuedMessages(); }

    static bool Connect(Configurator& core) { return core.Connect(); }
    static void Disconnect(Configurator& core) { core.Disconnect(); }
    static bool HasConnection(const Configurator& core) { return core.HasConnection(); }
    static bool IsModuleLoaded(const Configurator& core) { return core.IsModuleLoaded(); }
    static bool IsReceiveThreadRunning(const Configurator& core) { return core.IsReceiveThreadRunning(); }
    static bool SendFrame(Configurator& core, const RFMSG& msg) { return core.SendFrame(msg); }
    static bool SendBytes(Configurator& core, const std::uint8_t* bytes, std::size_t count)
    {
        return core.SendBytes(bytes, count);
    }

    static void SetConfigurationName(Configurator& core, std::string name)
    {
        core.SetConfigurationName(std::move(name));
    }
    static CommandResult ReadReceiverInto(Configurator& core, Configuration& config)
    {
        return core.ReadReceiverInto(config);
    }

    // The configuration itself, changed without rules or marks.
    static Configuration& Config(Configurator& core)
    {
        core.blank_ = false;
        return core.config_;
    }
    // Places and outputs as a new configuration has them.
    static void Reset(Configurator& core) { core.ResetConfiguration(); }
    static void Refresh(Configurator& core) { core.host_.Refresh(refresh::DeviceTable | refresh::RelayTable); }

    static void AddLogLine(Configurator& core, const std::string& text) { core.AddLogLine(text); }
    static void CloseLogFile(Configurator& core) { core.CloseLogFile(); }
};

}  // namespace zuvo
