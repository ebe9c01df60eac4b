// Which port names are network ports: shared by the module and the programs
// that list and probe ports, header only, as the module links nothing.
#pragma once

#include <cctype>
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

}  // namespace linkport
