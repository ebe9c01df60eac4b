// Codec throughput. The line carries 115200 baud, 8N1: 11,520 bytes per second.
// Beside bytes per second, "line_s_per_s" gives the seconds of line traffic
// handled per second: the codec's margin over the line.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "link/Frame.h"
#include "protocol/Messages.h"

namespace {

// Each byte on an 8N1 line takes ten bit times: a start bit, eight data bits and a stop bit. Hence
// the division by ten.
constexpr double kLineBytesPerSecond = 115200.0 / 10.0;

// Fills data[0] to data[dataLen - 1] with seed + 13 * i, cut to a byte, so seed 3 gives 3, 16, 29
// and so on. Bytes past dataLen stay zero from msg{}.
zuvo::RFMSG Message(std::uint8_t id, std::uint8_t dataLen, std::uint8_t seed)
{
    zuvo::RFMSG msg{};
    msg.id = id;
    msg.dataLen = dataLen;
    for (int i = 0; i < dataLen; ++i)
        msg.data[i] = static_cast<std::uint8_t>(seed + i * 13);
    return msg;
}

void ReportAgainstLine(benchmark::State& state, std::int64_t bytesPerIteration)
{
    state.SetBytesProcessed(state.iterations() * bytesPerIteration);
    // kIsIterationInvariantRate multiplies the value by the iteration count and divides by the
    // elapsed time. A 250-byte run is about 0.0217 s of line, so a million runs per second reads
    // as about 21,700.
    state.counters["line_s_per_s"] = benchmark::Counter(
        static_cast<double>(bytesPerIteration) / kLineBytesPerSecond, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Crc16(benchmark::State& state)
{
    std::vector<std::uint8_t> run(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < run.size(); ++i)
        run[i] = static_cast<std::uint8_t>(i * 31 + 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(zuvo::Crc16(run.data(), run.size()));
    ReportAgainstLine(state, state.range(0));
}
BENCHMARK(BM_Crc16)->Arg(250);

// A read-out's worth of traffic: full device lists between short frames
// (acknowledgements, version reports, output lists, device messages).
std::vector<std::uint8_t> MixedStream()
{
    std::vector<std::uint8_t> stream;
    const auto add = [&stream](const zuvo::RFMSG& msg) {
        const auto frame = zuvo::EncodeFrame(msg);
        stream.insert(stream.end(), frame.begin(), frame.end());
    };
    // Eight rounds of ten frames each: a version report, three device lists each followed by an
    // acknowledgement, an output list, a device message and a negative acknowledgement.
    for (std::uint8_t round = 0; round < 8; ++round) {
        add(Message(zuvo::msgid::Version, 4, round));
        for (std::uint8_t list = 0; list < 3; ++list) {
            zuvo::RFMSG msg = Message(zuvo::msgid::DeviceList, zuvo::kDeviceListDataLen, round + list);
            msg.data[0] = list;
            add(msg);
            add(Message(zuvo::kIdAck, 0, 0));
        }
        add(Message(zuvo::msgid::OutputConfig, zuvo::kOutputListDataLen, round));
        add(Message(zuvo::msgid::DeviceMessage, 4, round));
        add(Message(zuvo::kIdNak, 0, 0));
    }
    return stream;
}

void BM_ParseMixedStream(benchmark::State& state)
{
    const std::vector<std::uint8_t> stream = MixedStream();
    zuvo::FrameParser parser(0);
    std::int64_t delivered = 0;
    for (auto _ : state) {
        for (std::uint8_t b : stream) {
            if (parser.Feed(b, 0) == zuvo::FrameParser::Outcome::Delivered)
                ++delivered;
        }
        benchmark::DoNotOptimize(delivered);
    }
    // Six Delivered outcomes are expected per round, one for each frame other than kIdAck and
    // kIdNak. The count runs over all passes, so one lost frame in any iteration fails the whole
    // run.
    if (delivered != state.iterations() * 8 * 6)
        state.SkipWithError("a frame was lost");
    ReportAgainstLine(state, static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_ParseMixedStream);

void BM_EncodeDeviceList(benchmark::State& state)
{
    const zuvo::RFMSG msg = Message(zuvo::msgid::SendDeviceList, zuvo::kDeviceListDataLen, 3);
    std::uint8_t out[zuvo::kMaxFrameData + zuvo::kFrameOverhead];
    for (auto _ : state) {
        benchmark::DoNotOptimize(zuvo::EncodeFrame(msg, out));
        // ClobberMemory makes the writes into out count as observed, so the encoding into the
        // buffer cannot be dropped.
        benchmark::ClobberMemory();
    }
    ReportAgainstLine(state, zuvo::kDeviceListDataLen + static_cast<std::int64_t>(zuvo::kFrameOverhead));
}
BENCHMARK(BM_EncodeDeviceList);

}  // namespace
