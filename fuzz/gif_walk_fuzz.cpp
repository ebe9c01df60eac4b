// The GIF block walk on any bytes: no crash, no read past the end, no hang,
// and every frame found lies within the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "../src/ui/GifBlockWalk.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly size bytes, so that the sanitizer sees any read past it.
    std::vector<std::uint8_t> bytes(data, data + size);
    zuvo::GifLayout layout;
    if (!zuvo::WalkGifBlocks(bytes.data(), bytes.size(), layout))
        return 0;
    std::size_t previousEnd = layout.headerSize;
    for (const zuvo::GifFrameSpan& frame : layout.frames) {
        if (frame.begin < previousEnd || frame.begin >= frame.end || frame.end > size)
            std::abort();
        previousEnd = frame.end;
        const std::vector<std::uint8_t> one = zuvo::StandaloneGifFrame(bytes.data(), bytes.size(), layout, frame);
        if (one.size() != layout.headerSize + (frame.end - frame.begin) + 1 || one.back() != 0x3B)
            std::abort();
    }
    return 0;
}
