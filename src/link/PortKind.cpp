/*
 * Tells adapter serial ports apart by device name prefix.
 */
#include "link/PortKind.h"

namespace zuvo {

bool IsAdapterPort(const std::string& name)
{
    // Drops any directory, so "/dev/ttyUSB0" also matches.
    const std::string base = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    return base.rfind("ttyUSB", 0) == 0 || base.rfind("ttyACM", 0) == 0;
}

}  // namespace zuvo
