#include "core/Verify.h"

#include "config/Tables.h"

namespace zuvo {

namespace {

constexpr const char* kReadingWait = "\nPlease wait while reading the configuration from the receiver...";
constexpr const char* kStopLearningFirst = "Please stop learning before the receiver is read.";
constexpr const char* kNotConnected = "Not connected to the receiver.";

}  // namespace

CommandResult Configurator::ReadReceiverInto(CellTable& devices, CellTable& relays)
{
    ResultScope scope(*this);
    if (RefusedWhileSending())
        return scope.Result();
    if (!connected_ || !HasConnection()) {
        Note(Outcome::Refused, kNotConnected);
        return scope.Result();
    }
    // A device message inside the read-out would fill the window's learning
    // place in tables that are put back afterwards.
    if (learningPlace_ != -1) {
        Tell(kStopLearningFirst, "Error!", Icon::Error, Outcome::Refused);
        return scope.Result();
    }
    const CellTable devicesBefore = devices_;
    const CellTable relaysBefore = relays_;
    const std::string statusBefore = statusText_;
    const bool changedBefore = changed_;
    OpenWaitDialog(kReadingWait);
    AddLogLine("Reading the receiver's configuration...");
    const bool complete = ReadOut();
    devices = devices_;
    relays = relays_;
    devices_ = devicesBefore;
    relays_ = relaysBefore;
    statusText_ = statusBefore;
    changed_ = changedBefore;
    CloseWaitDialog();
    host_.Refresh(refresh::DeviceTable | refresh::RelayTable | refresh::Status | refresh::Controls);
    if (!complete)
        Note(Outcome::Failed, "The configuration was not read completely from the receiver.");
    return scope.Result();
}

std::optional<ConfigTables> ReadReceiver(Configurator& core, CommandResult* result)
{
    ConfigTables tables;
    const CommandResult read = core.ReadReceiverInto(tables.devices, tables.relays);
    if (result)
        *result = read;
    if (!read.Ok())
        return std::nullopt;
    return tables;
}

VerifiedSend SendAndVerify(Configurator& core)
{
    return VerifySent(core, core.SendConfiguration());
}

VerifiedSend VerifySent(Configurator& core, const CommandResult& sent)
{
    VerifiedSend verified;
    verified.readBack.outcome = Outcome::Refused;
    verified.sent = sent;
    if (verified.sent.outcome != Outcome::Done)
        return verified;
    const std::optional<ConfigTables> back = ReadReceiver(core, &verified.readBack);
    if (back)
        verified.differences = CompareConfigurations(CurrentTables(core, false), *back);
    return verified;
}

}  // namespace zuvo
