#pragma once

#include <string>
#include <vector>

namespace zuvo::cli {

struct SerialPortInfo {
    std::string name;         // e.g. ttyUSB0
    std::string description;  // adapter's product name, or the driver
};

// Serial devices the kernel knows of; pseudo-terminals and links are not listed.
std::vector<SerialPortInfo> ListSerialPorts(const std::string& sysClassTty = "/sys/class/tty");

}  // namespace zuvo::cli
