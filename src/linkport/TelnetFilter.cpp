/*
 * Implements the Telnet byte-stream filter. Receive walks each byte through a five-state machine
 * (Data, Command, Option, Sub, SubCommand): it unescapes doubled 0xFF, drops the NUL after a CR
 * when the server sends NVT text, passes each WILL/WONT/DO/DONT to Negotiate and each finished
 * subnegotiation to SubnegotiationEnded. Negotiate keeps one Side per option in us_ (options this
 * client performs) and him_ (options the server performs), and sends the line settings when the
 * server takes the com-port option. SubnegotiationEnded compares the server's answers with those
 * settings and records the first mismatch. Encode and Purge build outgoing bytes from the same
 * negotiated state.
 */
#include "linkport/TelnetFilter.h"

#include <utility>

namespace linkport {
namespace {

// WILL, WONT, DO and DONT are the consecutive values 251 to 254; Receive's range test depends on
// that order.
constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240;
constexpr std::uint8_t kCr = 13, kNul = 0;
constexpr std::uint8_t kBinary = 0, kSuppressGoAhead = 3, kComPortOption = 44;

// Com-port commands, client to server; the server answers with each plus 100.
constexpr std::uint8_t kSignature = 0, kSetBaudRate = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4,
                       kSetControl = 5, kSetLineStateMask = 10, kSetModemStateMask = 11, kPurgeData = 12;
// A server answer carries the command plus this offset, so the answer to SET-BAUDRATE (1) arrives
// as 101.
constexpr std::uint8_t kServerOffset = 100;
constexpr std::uint8_t kNoFlowControl = 1, kNoInboundFlowControl = 14, kDtrOn = 8, kRtsOn = 11;
constexpr std::uint8_t kPurgeBoth = 3;

// Options accepted when the server sends DO; any other option gets WONT.
bool WeWillPerform(std::uint8_t option)
{
    return option == kBinary || option == kSuppressGoAhead || option == kComPortOption;
}

// Options accepted when the server sends WILL; the com-port option is not among them, so a WILL
// for it gets DONT.
bool WeWantServerToPerform(std::uint8_t option)
{
    return option == kBinary || option == kSuppressGoAhead;
}

void Command(TelnetFilter::Bytes& out, std::uint8_t verb, std::uint8_t option)
{
    out.insert(out.end(), {kIac, verb, option});
}

// IAC SB COM-PORT-OPTION command value... IAC SE, with 0xFF in the values doubled.
void ComPortCommand(TelnetFilter::Bytes& out, std::uint8_t command, const TelnetFilter::Bytes& value)
{
    out.insert(out.end(), {kIac, kSb, kComPortOption, command});
    for (const std::uint8_t byte : value) {
        out.push_back(byte);
        if (byte == kIac)
            out.push_back(kIac);
    }
    out.insert(out.end(), {kIac, kSe});
}

}  // namespace

// Marks the options that Opening offers (WILL) or requests (DO) as pending, so that the server's
// agreement counts as an answer and is not echoed back. The caller must really send Opening for
// this to hold.
TelnetFilter::TelnetFilter(const ComPortSettings& settings, std::string signature)
    : settings_(settings), signature_(std::move(signature))
{
    for (const std::uint8_t option : {kBinary, kSuppressGoAhead, kComPortOption})
        us_[option].pending = true;
    for (const std::uint8_t option : {kBinary, kSuppressGoAhead})
        him_[option].pending = true;
}

// The WILL and DO commands here must match the pending flags set by the constructor, option for
// option.
TelnetFilter::Bytes TelnetFilter::Opening() const
{
    Bytes out;
    Command(out, kWill, kBinary);
    Command(out, kDo, kBinary);
    Command(out, kWill, kSuppressGoAhead);
    Command(out, kDo, kSuppressGoAhead);
    Command(out, kWill, kComPortOption);
    return out;
}

void TelnetFilter::AppendSettings(Bytes& reply) const
{
    const std::uint32_t baud = settings_.baud;
    // The baud rate goes out big-endian: 115200 is 0x0001C200, sent as 0, 1, 0xC2, 0.
    ComPortCommand(reply, kSetBaudRate,
                   {static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
                    static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)});
    ComPortCommand(reply, kSetDataSize, {settings_.dataBits});
    // Parity code: 'O' is 2, 'E' is 3, anything else is 1. SubnegotiationEnded uses the same
    // mapping and must stay in step with it.
    ComPortCommand(reply, kSetParity, {static_cast<std::uint8_t>(settings_.parity == 'O' ? 2 : settings_.parity == 'E' ? 3 : 1)});
    ComPortCommand(reply, kSetStopSize, {settings_.stopBits});
    ComPortCommand(reply, kSetControl, {kNoFlowControl});
    ComPortCommand(reply, kSetControl, {kNoInboundFlowControl});
    // As a local port's open raises them.
    ComPortCommand(reply, kSetControl, {kDtrOn});
    ComPortCommand(reply, kSetControl, {kRtsOn});
    // Line and modem state reports would only be read and dropped.
    ComPortCommand(reply, kSetLineStateMask, {0});
    ComPortCommand(reply, kSetModemStateMask, {0});
}

TelnetFilter::Bytes TelnetFilter::Purge() const
{
    Bytes out;
    if (ComPortAgreed())
        ComPortCommand(out, kPurgeData, {kPurgeBoth});
    return out;
}

bool TelnetFilter::ServerSendsNvt() const
{
    // Binary counts as refused only when it is neither enabled nor still pending. While the
    // opening request is unanswered, no NUL is dropped.
    return !him_[kBinary].enabled && !him_[kBinary].pending;
}

bool TelnetFilter::ClientSendsNvt() const
{
    return !us_[kBinary].enabled && !us_[kBinary].pending;
}

void TelnetFilter::Encode(const std::uint8_t* bytes, std::size_t count, Bytes& wire) const
{
    // The mode is read once per call, so every byte in one call is encoded the same way.
    const bool nvt = ClientSendsNvt();
    for (std::size_t i = 0; i < count; ++i) {
        wire.push_back(bytes[i]);
        // In NVT mode the bytes FF 0D go on the wire as FF FF 0D 00.
        if (bytes[i] == kIac)
            wire.push_back(kIac);
        else if (bytes[i] == kCr && nvt)
            wire.push_back(kNul);
    }
}

// Answers so that each option ends agreed or refused and nothing loops: a
// request is answered only when it changes the option's state.
void TelnetFilter::Negotiate(std::uint8_t verb, std::uint8_t option, Bytes& reply)
{
    // DO and DONT concern options this side performs (us_); WILL and WONT concern the server's
    // options (him_).
    const bool local = verb == kDo || verb == kDont;
    Side& side = local ? us_[option] : him_[option];
    const bool wanted = local ? WeWillPerform(option) : WeWantServerToPerform(option);
    const std::uint8_t agree = local ? kWill : kDo;
    const std::uint8_t refuse = local ? kWont : kDont;
    if (verb == kDo || verb == kWill) {
        // An unwanted option is refused every time it is asked for, and its Side is left
        // untouched.
        if (!wanted) {
            Command(reply, refuse, option);
            return;
        }
        // A request for an option that is already on gets no answer; this is what stops
        // acknowledgments from bouncing back and forth.
        if (side.enabled)
            return;
        side.enabled = true;
        // A request that arrives while our own offer is pending is the answer to that offer, so
        // only an unsolicited request is agreed to out loud.
        if (!side.pending)
            Command(reply, agree, option);
        side.pending = false;
        // Settings are sent on each change of the com-port option from off to on, and only then.
        if (local && option == kComPortOption)
            AppendSettings(reply);
        return;
    }
    // DONT or WONT.
    if (local && option == kComPortOption && verb == kDont && (side.enabled || side.pending) && refusal_.empty())
        refusal_ = "it does not let its line settings be set (it refused the com-port option)";
    // A switch-off is acknowledged only if the option was on; an answer that refuses our pending
    // offer just clears the pending flag.
    if (side.enabled) {
        side.enabled = false;
        Command(reply, refuse, option);
    }
    side.pending = false;
}

void TelnetFilter::SubnegotiationEnded(Bytes& reply)
{
    // Subnegotiations that overflowed, have no command byte, or belong to another option are
    // ignored.
    if (subOverflow_ || sub_.size() < 2 || sub_[0] != kComPortOption)
        return;
    const std::uint8_t command = sub_[1];
    // A signature request arrives with no value, so the buffer holds only the option and command
    // bytes.
    if (command == kServerOffset + kSignature && sub_.size() == 2) {
        // The server asks who we are.
        ComPortCommand(reply, kSignature, Bytes(signature_.begin(), signature_.end()));
    } else if (command == kServerOffset + kSetBaudRate && sub_.size() == 6) {
        const std::uint32_t baud = static_cast<std::uint32_t>(sub_[2]) << 24 | static_cast<std::uint32_t>(sub_[3]) << 16 |
                                   static_cast<std::uint32_t>(sub_[4]) << 8 | sub_[5];
        // Each baud answer overwrites the flag, so the most recent answer decides it.
        baudAcknowledged_ = baud == settings_.baud;
        if (!baudAcknowledged_ && refusal_.empty())
            refusal_ = "it runs its line at " + std::to_string(baud) + " baud, not " + std::to_string(settings_.baud);
    } else if (sub_.size() == 3 && (command == kServerOffset + kSetDataSize || command == kServerOffset + kSetParity ||
                                    command == kServerOffset + kSetStopSize)) {
        const std::uint8_t parity = settings_.parity == 'O' ? 2 : settings_.parity == 'E' ? 3 : 1;
        const bool data = command == kServerOffset + kSetDataSize;
        const bool stop = command == kServerOffset + kSetStopSize;
        // For example, if 'E' is asked (3) and SET-PARITY is answered with 103 carrying 1, the
        // refusal reads "answer 1, asked 3".
        const std::uint8_t asked = data ? settings_.dataBits : stop ? settings_.stopBits : parity;
        if (sub_[2] != asked && refusal_.empty())
            refusal_ = std::string("it refused the ") + (data ? "data bits" : stop ? "stop bits" : "parity") +
                       " asked for (answer " + std::to_string(sub_[2]) + ", asked " + std::to_string(asked) + ")";
    }
    // Everything else (settings echoed, state reports, flow-control
    // suspensions) needs no answer; a suspension is not obeyed, as the
    // line's own time-outs already bound what the host sends.
}

// state_, verb_, afterCr_ and sub_ persist between calls. A command or CR NUL pair split across
// two calls therefore resumes where it stopped.
void TelnetFilter::Receive(const std::uint8_t* bytes, std::size_t count, Bytes& data, Bytes& reply)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        switch (state_) {
        case State::Data:
            if (byte == kIac) {
                state_ = State::Command;
                break;
            }
            // A CR the server sent as CR NUL is one CR.
            if (!(afterCr_ && byte == kNul && ServerSendsNvt()))
                data.push_back(byte);
            // afterCr_ follows the last data byte, so CR then NUL yields just CR even when the two
            // bytes arrive in separate calls.
            afterCr_ = byte == kCr;
            break;
        case State::Command:
            // Back to Data by default, so a command byte the filter does not handle is simply
            // skipped.
            state_ = State::Data;
            if (byte == kIac) {
                data.push_back(kIac);
                // An escaped 0xFF is data, and it ends any pending CR.
                afterCr_ = false;
            } else if (byte >= kWill && byte <= kDont) {
                verb_ = byte;
                state_ = State::Option;
            } else if (byte == kSb) {
                sub_.clear();
                subOverflow_ = false;
                state_ = State::Sub;
            }
            // Other commands (NOP, go-ahead, break, ...) carry nothing for the line.
            break;
        case State::Option:
            Negotiate(verb_, byte, reply);
            state_ = State::Data;
            break;
        case State::Sub:
            if (byte == kIac) {
                state_ = State::SubCommand;
            } else if (sub_.size() < kMaxSub) {
                // The subnegotiation body is capped at kMaxSub bytes. Beyond the cap, bytes are
                // discarded and the overflow flag makes SubnegotiationEnded ignore the whole
                // subnegotiation.
                sub_.push_back(byte);
            } else {
                subOverflow_ = true;
            }
            break;
        case State::SubCommand:
            // IAC IAC inside a subnegotiation stands for a literal 0xFF value byte.
            if (byte == kIac) {
                if (sub_.size() < kMaxSub)
                    sub_.push_back(kIac);
                else
                    subOverflow_ = true;
                state_ = State::Sub;
            } else if (byte == kSe) {
                SubnegotiationEnded(reply);
                state_ = State::Data;
            } else {
                // A subnegotiation cut short by another command: drop it and
                // take the command.
                state_ = State::Command;
                // Steps back so that this byte is read again in the Command state. When i is 0,
                // the unsigned wrap plus the loop's ++i brings it back to 0.
                --i;
            }
            break;
        }
    }
}

}  // namespace linkport
