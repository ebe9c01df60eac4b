// zuvo-cli ports: the serial ports found, name and description.
#include "cli/Commands.h"

#include <iostream>

#include "os/SerialPorts.h"
#include "text/SafeText.h"

namespace zuvo::cli {

int CmdPorts()
{
    for (const auto& port : os::ListSerialPorts())
        std::cout << TerminalText(port.name) << '\t' << TerminalText(port.description) << '\n';
    return kExitOk;
}

}  // namespace zuvo::cli
