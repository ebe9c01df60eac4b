// What the programs learn of the machine: its serial ports and the user's folders.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ScratchDir.h"
#include "os/SerialPorts.h"
#include "os/UserFolders.h"

namespace {

namespace fs = std::filesystem;
using zuvo::test::ScratchDir;

// Creates any missing parent folders first, so one call can place an attribute file at any depth;
// the trailing newline means the expected strings below only match if the lister trims it.
void Write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << '\n';
}

// A sysfs tree as the kernel lays it out: a USB adapter, a fitted and an
// empty legacy UART slot, a platform port with a driver only, a console.
TEST(SerialPorts, ListsDevicesWithTheirUsbDetails)
{
    ScratchDir dir;
    const fs::path root = dir.Path();
    // The attributes sit on the USB device folder, but ttyUSB0/device links to the interface
    // folder 1-2:1.0, so the expected USB details lie one level above the link target.
    const fs::path usb = root / "devices/pci0000:00/usb1/1-2";
    Write(usb / "product", "FT232R USB UART");
    Write(usb / "manufacturer", "FTDI");
    Write(usb / "serial", "A50285BI");
    Write(usb / "idVendor", "0403");
    Write(usb / "idProduct", "6001");
    fs::create_directories(usb / "1-2:1.0/ttyUSB0");
    // This port has no USB attributes; the test expects its description to be serial8250, the name
    // of the folder its driver link points to.
    const fs::path platform = root / "devices/platform/serial8250";
    fs::create_directories(platform / "tty/ttyS0");
    fs::create_directories(root / "drivers/serial8250");
    fs::create_directory_symlink(root / "drivers/serial8250", platform / "driver");
    fs::create_directories(root / "devices/platform/empty");

    const fs::path tty = root / "class/tty";
    fs::create_directories(tty / "ttyUSB0");
    fs::create_directory_symlink(usb / "1-2:1.0", tty / "ttyUSB0/device");
    fs::create_directories(tty / "ttyS0");
    fs::create_directory_symlink(platform, tty / "ttyS0/device");
    // ttyS0 reads type 4 and is listed; ttyS1 reads type 0 and console has no device link, and
    // both are expected to be dropped.
    Write(tty / "ttyS0/type", "4");
    fs::create_directories(tty / "ttyS1");
    fs::create_directory_symlink(root / "devices/platform/empty", tty / "ttyS1/device");
    Write(tty / "ttyS1/type", "0");
    fs::create_directories(tty / "console");

    // The assertions fix the order ttyS0 then ttyUSB0; a USB description is the manufacturer and
    // the product joined by one space.
    const auto ports = zuvo::os::ListSerialPorts(tty.string());
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].name, "ttyS0");
    EXPECT_EQ(ports[0].description, "serial8250");
    EXPECT_TRUE(ports[0].vendorId.empty());
    EXPECT_EQ(ports[1].name, "ttyUSB0");
    EXPECT_EQ(ports[1].description, "FTDI FT232R USB UART");
    EXPECT_EQ(ports[1].manufacturer, "FTDI");
    EXPECT_EQ(ports[1].product, "FT232R USB UART");
    EXPECT_EQ(ports[1].serialNumber, "A50285BI");
    EXPECT_EQ(ports[1].vendorId, "0403");
    EXPECT_EQ(ports[1].productId, "6001");
}

// Sets or removes one environment variable for its lifetime, then restores the earlier value or
// absence; name_ keeps only the pointer, so the name must outlive the object.
class Environment {
public:
    Environment(const char* name, const char* value) : name_(name)
    {
        if (const char* old = getenv(name))
            old_ = old, had_ = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Environment()
    {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST(UserFolders, AnAbsoluteVariableCountsElseTheFolderUnderHome)
{
    const Environment home("HOME", "/home/tester");
    struct Case {
        const char* state;
        const char* data;
        std::string stateHome;
        std::string dataHome;
    };
    const Case cases[] = {
        {nullptr, nullptr, "/home/tester/.local/state", "/home/tester/.local/share"},
        {"/var/state", "/var/data", "/var/state", "/var/data"},
        {"relative", "", "/home/tester/.local/state", "/home/tester/.local/share"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so each case is restored before the next; empty and relative
        // values fall back to HOME just as unset ones do.
        const Environment state("XDG_STATE_HOME", c.state);
        const Environment data("XDG_DATA_HOME", c.data);
        EXPECT_EQ(zuvo::os::StateHome(), c.stateHome) << (c.state ? c.state : "(unset)");
        EXPECT_EQ(zuvo::os::DataHome(), c.dataHome) << (c.data ? c.data : "(unset)");
    }
    // Trailing slashes are expected to be trimmed, so "/run/user/1000//" comes back as
    // "/run/user/1000".
    const Environment runtime("XDG_RUNTIME_DIR", "/run/user/1000//");
    EXPECT_EQ(zuvo::os::RuntimeDir(), "/run/user/1000");
}

}  // namespace
