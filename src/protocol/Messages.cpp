/*
 * Packs and unpacks the two entry formats. A device entry is a 32-bit value: serial in bits 0..23,
 * key number in 24..26, output in 27..29, supervision at bit 30 and active at bit 31, carried
 * little-endian in frames. An output entry is three bytes. Device types come from the serial's top
 * nibble. FormatLogText turns a frame into one log line: a direction tag, the id, then text chosen
 * by id, using MessageByte so reads past dataLen give zero.
 */
#include "protocol/Messages.h"

#include <cstdio>

namespace zuvo {

// For 0xC9123456: active 1, supervision 1, output (0xC9>>3)&7 = 1, key 0xC9&7 = 1, serial
// 0x123456.
DeviceEntry DecodeDeviceEntry(std::uint32_t value)
{
    DeviceEntry entry;
    entry.serial = value & 0x00FFFFFFu;
    entry.keyNumber = (value >> 24) & 0x7u;
    entry.output = (value >> 27) & 0x7u;
    entry.supervision = ((value >> 30) & 0x1u) != 0;
    entry.active = ((value >> 31) & 0x1u) != 0;
    return entry;
}

std::uint32_t EncodeDeviceEntry(const DeviceEntry& entry)
{
    // Each field is masked before shifting, so an oversized value loses its high bits instead of
    // spilling into a neighbouring field.
    return (entry.active ? 0x80000000u : 0u) | (entry.supervision ? 0x40000000u : 0u) |
           ((entry.output & 0x7u) << 27) | ((entry.keyNumber & 0x7u) << 24) |
           (entry.serial & 0x00FFFFFFu);
}

std::uint32_t ReadDeviceEntryValue(const std::uint8_t* fourBytes)
{
    // Bytes 56 34 12 C9 read as 0xC9123456.
    return static_cast<std::uint32_t>(fourBytes[0]) |
           (static_cast<std::uint32_t>(fourBytes[1]) << 8) |
           (static_cast<std::uint32_t>(fourBytes[2]) << 16) |
           (static_cast<std::uint32_t>(fourBytes[3]) << 24);
}

void WriteDeviceEntryValue(std::uint32_t value, std::uint8_t* fourBytes)
{
    for (int i = 0; i < 4; ++i)
        fourBytes[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFFu);
}

OutputEntry DecodeOutputEntry(const std::uint8_t* threeBytes)
{
    OutputEntry entry;
    // Byte 0 bit 0 holds normally open and bits 1..3 the mode; bytes 1 and 2 are the times,
    // 0..255.
    entry.normallyOpen = (threeBytes[0] & 0x1u) != 0;
    entry.modeCode = (threeBytes[0] >> 1) & 0x7u;
    entry.momentaryTime = threeBytes[1];
    entry.supervisionTime = threeBytes[2];
    return entry;
}

void EncodeOutputEntry(const OutputEntry& entry, std::uint8_t* threeBytes)
{
    threeBytes[0] = static_cast<std::uint8_t>((entry.normallyOpen ? 1u : 0u) | ((entry.modeCode & 0x7u) << 1));
    threeBytes[1] = static_cast<std::uint8_t>(entry.momentaryTime & 0xFFu);
    threeBytes[2] = static_cast<std::uint8_t>(entry.supervisionTime & 0xFFu);
}

unsigned DeviceType(std::uint32_t serial24)
{
    // The top nibble of the 24-bit serial: serial 0x412345 gives type 4, which DeviceTypeName
    // shows as "Smoke".
    return (serial24 >> 20) & 0xFu;
}

bool IsKeyFobType(unsigned deviceType)
{
    return deviceType == 6 || deviceType == 9;
}

std::string_view DeviceTypeName(std::uint32_t serial24)
{
    switch (DeviceType(serial24)) {
    case 2: return "MiniTransmitter";
    case 3: return "PIR";
    case 4: return "Smoke";
    case 5: return "Pendant";
    case 6:
    case 9: return "FOB";
    default: return "Unknown";
    }
}

unsigned KeyNumberFromStatus(std::uint8_t status)
{
    // The status low nibble maps to a key through this fixed table; codes 4 and 8..15 all give 8.
    switch (status & 0x0Fu) {
    case 1: return 1;
    case 7: return 2;
    case 2: return 3;
    case 0: return 4;
    case 5: return 5;
    case 6: return 6;
    case 3: return 7;
    default: return 8;
    }
}

namespace {

std::string Printf(const char* format, int a, int b = 0, int c = 0, int d = 0)
{
    char buffer[128];
    // All four ints are always passed; the format uses only those it names. A negative result
    // gives an empty string.
    const int n = std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0u);
}

// Bytes first..last-1, each as two upper-case hex digits, no separator.
void AppendHexDump(std::string& out, const RFMSG& msg, std::size_t first, std::size_t last)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (std::size_t i = first; i < last; ++i) {
        // High nibble first: byte 0x3A appends "3A".
        out += kDigits[msg.data[i] >> 4];
        out += kDigits[msg.data[i] & 0x0F];
    }
}

std::size_t DumpEnd(const RFMSG& msg, std::size_t limit)
{
    // Caps the dump at dataLen, so only the frame's own data is shown.
    return msg.dataLen < limit ? msg.dataLen : limit;
}

std::string DeviceMessageText(const RFMSG& msg)
{
    const std::uint8_t status = MessageByte(msg, 0);
    // Here the serial is big-endian in bytes 1..3, unlike the little-endian device list entries.
    const std::uint32_t serial = (static_cast<std::uint32_t>(MessageByte(msg, 1)) << 16) |
                                 (static_cast<std::uint32_t>(MessageByte(msg, 2)) << 8) |
                                 MessageByte(msg, 3);
    std::string text = "ZUV device message: Serial # ";
    text += DeviceIdText(serial, 0);
    text += ", type ";
    text += DeviceTypeName(serial);
    if (IsKeyFobType(DeviceType(serial))) {
        text += Printf(", pressed key %d", static_cast<int>(KeyNumberFromStatus(status)));
    } else {
        // Tamper and alarm are reported when their bits are clear, trouble and battery when set;
        // key fobs use the low nibble as a key code instead.
        if ((status & 0x01) == 0)
            text += ", tamper";
        if ((status & 0x02) == 0)
            text += ", alarm";
        if ((status & 0x04) != 0)
            text += ", trouble";
        if ((status & 0x08) != 0)
            text += ", battery low";
    }
    // Bit 6 is checked for every type, key fobs included.
    if ((status & 0x40) != 0)
        text += ", supervision";
    return text;
}

}  // namespace

std::string FormatLogText(const RFMSG& msg, bool received)
{
    std::string line = received ? "[R->H]  " : "[H->R]  ";
    line += Printf("0x%02X  ", msg.id);

    // Bytes past dataLen may be left over from an earlier frame: read them as zero.
    const auto d = [&msg](std::size_t i) { return static_cast<int>(MessageByte(msg, i)); };

    switch (msg.id) {
    case msgid::Reset:
        line += "Reset command";
        break;
    case msgid::InitReport:
        line += "ZUVO initialization done!";
        break;
    case msgid::Version:
        if (received)
            line += Printf("ZUVO S/W version %d.%d, H/W version %d.%d", d(1), d(0), d(3), d(2));
        else
            line += "ZUVO version request";
        break;
    case msgid::DeviceList:
        if (received) {
            // List numbers print one-based: data[0] = 0 shows "#1".
            line += Printf("Received list #%d of devices: ", d(0) + 1);
            // Only bytes 1..20, the first five 4-byte entries, are dumped; "..." marks the rest.
            AppendHexDump(line, msg, 1, DumpEnd(msg, 21));
            line += "...";
        } else {
            line += Printf("Request for list #%d of configured devices", d(0) + 1);
        }
        break;
    case msgid::SendDeviceList:
        line += Printf("Send list #%d of devices: ", d(0) + 1);
        AppendHexDump(line, msg, 1, DumpEnd(msg, 21));
        break;
    case msgid::DeviceMessage:
        line += DeviceMessageText(msg);
        break;
    case msgid::SendOutputConfig:
        line += "Send output configuration list: ";
        // Starts at byte 0, as output frames have no list byte.
        AppendHexDump(line, msg, 0, DumpEnd(msg, 20));
        break;
    case msgid::OutputConfig:
        if (received) {
            line += "Received output configurations: ";
            AppendHexDump(line, msg, 0, DumpEnd(msg, 20));
            line += "...";
        } else {
            line += "Request output configurations";
        }
        break;
    default:
        // An unknown id dumps all of its data.
        line += Printf("Message ID = %02X", msg.id);
        if (msg.dataLen > 0) {
            line += ", Data = ";
            AppendHexDump(line, msg, 0, msg.dataLen);
        }
        break;
    }
    return line;
}

std::string VersionReportText(const RFMSG& msg)
{
    char text[64];
    // The byte order matches ReadVersionMessage: software from bytes 1 and 0, hardware from bytes
    // 3 and 2.
    std::snprintf(text, sizeof text, "ZUVO ver. %d.%d / %d.%d", MessageByte(msg, 1), MessageByte(msg, 0),
                  MessageByte(msg, 3), MessageByte(msg, 2));
    return text;
}

}  // namespace zuvo
