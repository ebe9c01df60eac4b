// The messages exchanged inside frames, their packed records and their log texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/Tables.h"
#include "link/Frame.h"

namespace zuvo {

namespace msgid {
constexpr std::uint8_t Ack = 0x01;
constexpr std::uint8_t Nak = 0x02;
constexpr std::uint8_t Reset = 0x03;
constexpr std::uint8_t InitReport = 0x04;
constexpr std::uint8_t Version = 0x05;          // request (host) / report (receiver)
constexpr std::uint8_t DeviceList = 0x0C;       // request (host) / list (receiver)
constexpr std::uint8_t SendDeviceList = 0x0D;   // host to receiver
constexpr std::uint8_t DeviceMessage = 0x81;    // receiver to host
constexpr std::uint8_t SendOutputConfig = 0x84; // host to receiver
constexpr std::uint8_t OutputConfig = 0x85;     // request (host) / list (receiver)
}  // namespace msgid

constexpr int kVersionDataLen = 4;
constexpr int kPlaces = kDeviceRows;
constexpr int kPlacesPerList = 60;
constexpr int kDeviceListDataLen = 1 + 4 * kPlacesPerList;  // 241
constexpr int kOutputListDataLen = 3 * kOutputs;            // 15

// Data byte i of a message; bytes past dataLen read as zero (a record may carry
// leftovers of an earlier, longer frame there).
inline std::uint8_t MessageByte(const RFMSG& msg, std::size_t i)
{
    return i < msg.dataLen ? msg.data[i] : 0;
}

struct DeviceEntry {
    std::uint32_t serial = 0;   // 24 bits, device type in bits 20-23
    unsigned keyNumber = 0;     // 0..7
    unsigned output = 0;        // 0 none, 1..5 = R1..R4, TRBL (6, 7 possible when read)
    bool supervision = false;
    bool active = false;
};

DeviceEntry DecodeDeviceEntry(std::uint32_t value);
std::uint32_t EncodeDeviceEntry(const DeviceEntry& entry);
// Entry k of a device list lies least significant byte first at data[1 + 4k].
std::uint32_t ReadDeviceEntryValue(const std::uint8_t* fourBytes);
void WriteDeviceEntryValue(std::uint32_t value, std::uint8_t* fourBytes);

struct OutputEntry {
    bool normallyOpen = false;
    unsigned modeCode = 0;      // 0..7
    unsigned momentaryTime = 0; // seconds
    unsigned supervisionTime = 0; // minutes
};

OutputEntry DecodeOutputEntry(const std::uint8_t* threeBytes);
void EncodeOutputEntry(const OutputEntry& entry, std::uint8_t* threeBytes);

unsigned DeviceType(std::uint32_t serial24);
bool IsKeyFobType(unsigned deviceType);
std::string_view DeviceTypeName(std::uint32_t serial24);
unsigned KeyNumberFromStatus(std::uint8_t status);

// "ZUVO ver. S.s / H.h" of a version report (software, hardware).
std::string VersionReportText(const RFMSG& msg);

// One log line's text (without time stamp) for a message received (true) or sent (false).
std::string FormatLogText(const RFMSG& msg, bool received);

}  // namespace zuvo
