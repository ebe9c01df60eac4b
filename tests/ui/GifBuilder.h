// Small GIF89a files built in memory: 4-colour global table, frames with a
// graphic control extension, pixels LZW-coded without compression (a clear
// code every two pixels keeps the code width at 3 bits).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zuvo::test {

// One image with its optional graphic control extension; left and top place it on the logical
// screen.
struct GifFrameSpec {
    int left = 0;
    int top = 0;
    int width = 1;
    int height = 1;
    int delay = 10;
    int disposal = 0;
    int transparent = -1;  // colour index, or -1
    // There must be width * height entries; only the low two bits of each are coded.
    std::vector<std::uint8_t> pixels;  // width * height indexes 0..3
    bool control = true;               // with a graphic control extension
};

using Rgb = std::array<std::uint8_t, 3>;

// Low byte first: 0x0102 becomes 02 01.
inline void PutLe16(std::vector<std::uint8_t>& out, int value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// Minimum code size 2 gives clear 4, end 5 and 3-bit codes. A decoder adds a table entry from the
// second code after a clear on, and widens to 4 bits once entry 7 exists. Clearing every two
// pixels stops the table at entry 6. For pixels {1,2,3} the codes are 4,1,2,4,3,5: 18 bits in 3
// bytes.
inline std::vector<std::uint8_t> LzwLiterals(const std::vector<std::uint8_t>& pixels)
{
    constexpr int kClear = 4;
    constexpr int kEnd = 5;
    std::vector<std::uint8_t> out;
    std::uint32_t acc = 0;
    int bits = 0;
    // Codes are packed least significant bit first, and each full byte is written at once.
    auto put = [&](int code) {
        acc |= static_cast<std::uint32_t>(code) << bits;
        bits += 3;
        while (bits >= 8) {
            out.push_back(static_cast<std::uint8_t>(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (i % 2 == 0)
            put(kClear);
        put(pixels[i] & 3);
    }
    put(kEnd);
    // The last partial byte is padded with zero bits.
    if (bits > 0)
        out.push_back(static_cast<std::uint8_t>(acc & 0xFF));
    return out;
}

inline std::vector<std::uint8_t> BuildGif(int width, int height, const std::array<Rgb, 4>& palette,
                                          const std::vector<GifFrameSpec>& frames, bool loopExtension = true)
{
    std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
    PutLe16(gif, width);
    PutLe16(gif, height);
    // The size field 1 means 2^(1+1) = 4 entries, which matches the four palette colours written
    // below.
    gif.push_back(0x80 | 0x10 | 0x01);  // global table of 4 colours
    // Background colour index 0, then pixel aspect ratio 0 (none given).
    gif.push_back(0);
    gif.push_back(0);
    for (const Rgb& c : palette)
        gif.insert(gif.end(), c.begin(), c.end());
    if (loopExtension) {
        const char app[] = "NETSCAPE2.0";
        gif.push_back(0x21);
        gif.push_back(0xFF);
        gif.push_back(11);
        gif.insert(gif.end(), app, app + 11);
        // Sub-block of 3 bytes: id 1, loop count 0 (repeat forever), then the block terminator.
        gif.insert(gif.end(), {3, 1, 0, 0, 0});
    }
    for (const GifFrameSpec& f : frames) {
        if (f.control) {
            gif.insert(gif.end(), {0x21, 0xF9, 4});
            // Disposal sits in bits 2 to 4 and the transparency flag in bit 0; disposal 2 with
            // transparent 3 gives 0x09.
            gif.push_back(static_cast<std::uint8_t>((f.disposal & 7) << 2 | (f.transparent >= 0 ? 1 : 0)));
            PutLe16(gif, f.delay);
            gif.push_back(static_cast<std::uint8_t>(f.transparent >= 0 ? f.transparent : 0));
            gif.push_back(0);
        }
        gif.push_back(0x2C);
        PutLe16(gif, f.left);
        PutLe16(gif, f.top);
        PutLe16(gif, f.width);
        PutLe16(gif, f.height);
        // No local colour table and not interlaced, so the pixels use the global palette in row
        // order.
        gif.push_back(0);
        gif.push_back(2);  // LZW minimum code size
        const std::vector<std::uint8_t> data = LzwLiterals(f.pixels);
        // Data goes out in sub-blocks of at most 255 bytes, each led by its length: 300 bytes
        // become 255 then 45.
        for (std::size_t i = 0; i < data.size(); i += 255) {
            const std::size_t n = std::min<std::size_t>(255, data.size() - i);
            gif.push_back(static_cast<std::uint8_t>(n));
            gif.insert(gif.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                       data.begin() + static_cast<std::ptrdiff_t>(i + n));
        }
        gif.push_back(0);
    }
    gif.push_back(0x3B);
    return gif;
}

// width * height pixels, all set to the same colour index.
inline std::vector<std::uint8_t> Filled(int width, int height, std::uint8_t index)
{
    return std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), index);
}

}  // namespace zuvo::test
