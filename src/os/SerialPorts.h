// The serial ports of this machine, as both programs list them.
#pragma once

#include <string>
#include <vector>

namespace zuvo::os {

struct SerialPortInfo {
    std::string name;          // e.g. ttyUSB0
    std::string description;   // adapter's maker and product, or the driver
    // Of a USB adapter (empty otherwise): as its descriptors give them.
    std::string manufacturer;
    std::string product;
    std::string serialNumber;
    std::string vendorId;      // four hexadecimal digits, e.g. "0403"
    std::string productId;
};

// Serial devices the kernel knows of; pseudo-terminals and links are not listed.
std::vector<SerialPortInfo> ListSerialPorts(const std::string& sysClassTty = "/sys/class/tty");

}  // namespace zuvo::os
