// What a terminal server sends on an rfc2217:// port comes from the network:
// take any bytes, in any pieces, and check that the pieces do not matter, that
// data never grows beyond what came, and that escaped data reads back as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "linkport/TelnetFilter.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses where the stream is cut.
    const std::size_t step = 1 + data[0] % 17;
    const std::uint8_t* stream = data + 1;
    const std::size_t length = size - 1;

    linkport::TelnetFilter whole({}, "ZUVO Config");
    std::vector<std::uint8_t> wholeData, wholeReply;
    whole.Receive(stream, length, wholeData, wholeReply);
    Check(wholeData.size() <= length);

    linkport::TelnetFilter pieces({}, "ZUVO Config");
    std::vector<std::uint8_t> piecesData, piecesReply;
    for (std::size_t at = 0; at < length; at += step)
        pieces.Receive(stream + at, std::min(step, length - at), piecesData, piecesReply);
    Check(piecesData == wholeData && piecesReply == wholeReply);
    Check(pieces.ComPortAgreed() == whole.ComPortAgreed());

    // Whatever state negotiation left, the host's bytes come back as they were
    // on a server that agreed to binary.
    linkport::TelnetFilter sender;
    std::vector<std::uint8_t> wire, back, reply;
    sender.Encode(stream, length, wire);
    linkport::TelnetFilter receiver;
    receiver.Receive(wire.data(), wire.size(), back, reply);
    Check(back == std::vector<std::uint8_t>(stream, stream + length) && reply.empty());
    return 0;
}
