/*
 * Builds the demo configuration: the default stored configuration with four active devices in the
 * first four places and two outputs set.
 */
#include "sim/DemoConfig.h"

namespace zuvo::sim {

StoredConfig DemoStoredConfig()
{
    StoredConfig config = DefaultStoredConfig();
    // Every demo device is active; they differ only in serial, key, output and supervision.
    auto entry = [](std::uint32_t serial, unsigned key, unsigned output, bool supervised) {
        DeviceEntry e;
        e.serial = serial;
        e.keyNumber = key;
        e.output = output;
        e.supervision = supervised;
        e.active = true;
        return EncodeDeviceEntry(e);
    };
    config.devices[0] = entry(0x4A12F0, 0, 1, true);   // smoke detector on R1
    config.devices[1] = entry(0x3B0042, 0, 2, true);   // motion detector on R2
    config.devices[2] = entry(0x612A4F, 2, 3, false);  // key fob, key 2, on R3
    config.devices[3] = entry(0x500777, 0, 0, false);  // pendant, no output
    OutputEntry open;
    open.modeCode = 1;
    open.momentaryTime = 5;
    open.supervisionTime = 60;
    // Output records are three bytes each, so outputs[0] is the first output and outputs[3] the
    // second.
    EncodeOutputEntry(open, &config.outputs[0]);
    // The second output copies the first one's times and differs only in mode code.
    OutputEntry toggle = open;
    toggle.modeCode = 2;
    EncodeOutputEntry(toggle, &config.outputs[3]);
    return config;
}

}  // namespace zuvo::sim
