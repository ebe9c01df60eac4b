// Whole configuration files as installers keep them, each holding something
// a receiver cannot store or a form of its own, for files that must come
// back byte for byte from the program's readers and writers.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "text/TextCodec.h"

namespace zuvo::test {

struct KeptFile {
    const char* name;
    std::string bytes;
    // A receiver can hold all the file says, so a read-out of one that was
    // given the file writes the same lines.
    bool receiverHolds;
};

// "[Devices]" and 180 places: 001 and 002 hold devices, the others are empty
// as a read-out shows them; before002 goes between the first two.
inline std::string KeptPlaces(const std::string& before002 = "")
{
    std::string text = "[Devices]\r\n001=4A12F0,1,0,1,0,0,0,0,1\r\n" + before002 + "002=612A4F.2,1,0,0,0,1,0,0,1\r\n";
    for (int place = 3; place <= 180; ++place) {
        char line[64];
        std::snprintf(line, sizeof line, "%03d=000000,0,1,0,0,0,0,0,0\r\n", place);
        text += line;
    }
    return text;
}

inline std::string KeptRelays(const std::string& r2 = "0,Not Active,250 sec,250 min",
                              const std::string& r3 = "0,Toggle,12 sec,250 min")
{
    return "[Relays]\r\nR1=1,Open/Close,5 sec,60 min\r\nR2=" + r2 + "\r\nR3=" + r3 +
           "\r\nR4=0,Not Active,250 sec,250 min\r\nTRBL=0,Trouble,250 sec,30 min\r\n";
}

inline std::string Utf16LeWithBom(const std::string& utf8)
{
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : Utf8ToUtf16(utf8)) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

inline std::vector<KeptFile> KeptFiles()
{
    const std::string descriptions = "[Device Descriptions]\r\n001=Kitchen\r\n002=Front door, left wing\r\n";
    return {
        {"plain", KeptPlaces() + descriptions + KeptRelays(), true},
        {"comments", "; Main street 4, second floor\r\n" + KeptPlaces("; the garage\r\n") + descriptions +
                         KeptRelays() + "; checked in May\r\n",
         true},
        {"other sections and keys",
         "[Site]\r\nAddress=Main street 4\r\n\r\n" + KeptPlaces("Note=back door sticks\r\n") + descriptions +
             KeptRelays() + "[Service]\r\nLast=2026-05-01\r\n",
         true},
        {"names spelled by hand",
         "[devices]\r\n001 = 4A12F0,1,0,1,0,0,0,0,1\r\n" + KeptPlaces().substr(sizeof "[Devices]\r\n001=4A12F0,1,0,1,0,0,0,0,1\r\n" - 1) +
             descriptions + KeptRelays(),
         true},
        {"an unknown relay mode", KeptPlaces() + descriptions + KeptRelays("0,Pulse,10 sec,20 min"), false},
        {"times out of range", KeptPlaces() + KeptRelays("0,Not Active,250 sec,250 min", "1,Momentary,300 sec,0 min"),
         false},
        {"a place written twice, first as a new configuration leaves it",
         KeptPlaces("003=000000,0,0,0,0,0,0,0,0\r\n") + KeptRelays(), false},
        {"a place of three fields and one of eleven",
         "[Devices]\r\n001=4A12F0,1,0\r\n002=612A4F.2,1,0,0,0,1,0,0,1,7,x\r\n" +
             KeptPlaces().substr(KeptPlaces().find("003=")) + KeptRelays(),
         false},
        {"UTF-16LE with a byte-order mark",
         Utf16LeWithBom(KeptPlaces() + "[Device Descriptions]\r\n001=K\xC3\xBC" "che\r\n" + KeptRelays()), true},
        {"Windows-1252 text",
         "; \x80 5 per visit\r\n" + KeptPlaces() + "[Device Descriptions]\r\n001=Caf\xE9\r\n" + KeptRelays(), true},
    };
}

}  // namespace zuvo::test
