/*
 * Lists the machine's serial ports by walking the kernel's tty class folder. Each entry with a
 * device link is kept, except ttyS slots whose type file reads 0. Describe resolves that link and
 * climbs toward the root until it finds the first folder holding a product file, and copies the
 * USB strings from there; failing that, it names the driver. ReadFirstLine does every file read,
 * and the result is sorted by name.
 */
#include "os/SerialPorts.h"

#include <algorithm>
#include <utility>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace zuvo::os {
namespace {

// A file that cannot be opened or is empty gives an empty string. getline has already dropped the
// newline, so this loop strips a trailing carriage return and spaces.
std::string ReadFirstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// The USB device's strings sit a few levels above the tty's device folder.
void Describe(const fs::path& ttyDir, SerialPortInfo& port)
{
    std::error_code ec;
    // Resolving the link lets parent_path walk the real device hierarchy; if it fails, the port
    // keeps only its name.
    fs::path device = fs::canonical(ttyDir / "device", ec);
    if (ec)
        return;
    for (fs::path p = device; !p.empty() && p != p.root_path(); p = p.parent_path()) {
        if (fs::exists(p / "product", ec)) {
            port.product = ReadFirstLine(p / "product");
            port.manufacturer = ReadFirstLine(p / "manufacturer");
            port.serialNumber = ReadFirstLine(p / "serial");
            port.vendorId = ReadFirstLine(p / "idVendor");
            port.productId = ReadFirstLine(p / "idProduct");
            port.description = port.product;
            // rfind at 0 is a prefix test: manufacturer "Maker" with product "Serial Cable" gives
            // "Maker Serial Cable", but product "Maker Cable" is kept as it is.
            if (!port.manufacturer.empty() && port.product.rfind(port.manufacturer, 0) != 0)
                port.description = port.manufacturer + " " + port.product;
            return;
        }
    }
    // Without a product folder above it, the description is the last component of the resolved
    // driver link.
    fs::path driver = fs::canonical(device / "driver", ec);
    if (!ec)
        port.description = driver.filename().string();
}

}  // namespace

std::vector<SerialPortInfo> ListSerialPorts(const std::string& sysClassTty)
{
    std::vector<SerialPortInfo> ports;
    std::error_code ec;
    // If the folder cannot be opened, ec is set, the loop never runs and the list is empty.
    for (const auto& entry : fs::directory_iterator(sysClassTty, ec)) {
        const fs::path dir = entry.path();
        if (!fs::exists(dir / "device", ec))
            continue;  // virtual terminals and pseudo-terminals have no device
        const std::string name = dir.filename().string();
        // Legacy UART slots exist whether or not a port is fitted; type 0 means none.
        if (name.rfind("ttyS", 0) == 0 && fs::exists(dir / "type", ec) && ReadFirstLine(dir / "type") == "0")
            continue;
        SerialPortInfo port;
        port.name = name;
        Describe(dir, port);
        ports.push_back(std::move(port));
    }
    // Directory order is unspecified; the plain string order puts ttyUSB10 before ttyUSB2.
    std::sort(ports.begin(), ports.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return ports;
}

}  // namespace zuvo::os
