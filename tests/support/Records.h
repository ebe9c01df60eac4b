// Received or sent records built by hand.
#pragma once

#include <cstdint>
#include <vector>

#include "link/Frame.h"

namespace zuvo::test {

inline RFMSG Msg(std::uint8_t id, const std::vector<std::uint8_t>& data = {})
{
    RFMSG msg;
    msg.id = id;
    for (const std::uint8_t b : data)
        msg.data[msg.dataLen++] = b;
    return msg;
}

// The same record as it goes over the line.
inline std::vector<std::uint8_t> Frame(std::uint8_t id, const std::vector<std::uint8_t>& data = {})
{
    return EncodeFrame(Msg(id, data));
}

}  // namespace zuvo::test
