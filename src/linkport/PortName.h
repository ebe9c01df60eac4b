// Which port names are network ports: shared by the module and the programs
// that list and probe ports, header only, as the module links nothing.
#pragma once

#include <cctype>
#include <optional>
#include <string>
#include <string_view>

namespace linkport {

inline constexpr std::string_view kTcpScheme = "tcp://";
inline constexpr std::string_view kTelnetScheme = "rfc2217://";

inline bool HasScheme(std::string_view name, std::string_view scheme)
{
    if (name.size() < scheme.size())
        return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != scheme[i])
            return false;
    return true;
}

// tcp://HOST:PORT or rfc2217://HOST:PORT, the scheme in any case.
inline bool IsNetworkPort(std::string_view name)
{
    return HasScheme(name, kTcpScheme) || HasScheme(name, kTelnetScheme);
}

struct NetAddress {
    bool telnet = false;  // rfc2217://
    std::string host;     // without brackets
    std::string port;     // decimal, 1..65535
    // "HOST:PORT", an IPv6 address in brackets.
    std::string HostPort() const { return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + port; }
};

// The address in a network port name; nullopt with error set when it is
// malformed, naming the part that is wrong. A user name or password in it is
// refused and never repeated: the name is shown without it.
inline std::optional<NetAddress> ParseNetworkPort(const std::string& name, std::string& error)
{
    NetAddress address;
    address.telnet = HasScheme(name, kTelnetScheme);
    const std::string_view scheme = address.telnet ? kTelnetScheme : kTcpScheme;
    std::string rest = name.substr(scheme.size());
    std::string shown = name;
    const auto fail = [&](const std::string& why) -> std::optional<NetAddress> {
        error = "Invalid network port \"" + shown + "\": " + why + " Write " + std::string(scheme) +
                "HOST:PORT, with an IPv6 address in brackets.";
        return std::nullopt;
    };
    // user:password@ before the address: what follows the last "@" is the address.
    if (const auto at = rest.rfind('@'); at != std::string::npos) {
        rest = rest.substr(at + 1);
        shown = std::string(scheme) + "...@" + rest;
        return fail("a user name or password cannot be given in the port name (the part before \"@\").");
    }
    std::string portText;
    if (!rest.empty() && rest[0] == '[') {
        const auto close = rest.find(']');
        if (close == std::string::npos)
            return fail("the bracket around the address is not closed.");
        address.host = rest.substr(1, close - 1);
        if (close + 1 >= rest.size() || rest[close + 1] != ':')
            return fail("no port number is given.");
        portText = rest.substr(close + 2);
    } else {
        const auto colon = rest.rfind(':');
        if (colon == std::string::npos)
            return fail("no port number is given.");
        address.host = rest.substr(0, colon);
        portText = rest.substr(colon + 1);
        if (address.host.find(':') != std::string::npos)
            return fail("an IPv6 address must be in brackets.");
    }
    if (address.host.empty())
        return fail("no host is named.");
    if (address.host.find_first_of(" \t/?#@[]") != std::string::npos)
        return fail("the host \"" + address.host + "\" is not a name or an address.");
    const bool digits = !portText.empty() && portText.size() <= 5 &&
                        portText.find_first_not_of("0123456789") == std::string::npos;
    const long number = digits ? std::stol(portText) : 0;
    if (number < 1 || number > 65535)
        return fail("the port \"" + portText + "\" is not a number from 1 to 65535.");
    address.port = std::to_string(number);
    return address;
}

}  // namespace linkport
