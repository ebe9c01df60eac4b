// The block structure of a GIF file, found without decoding any picture:
// the logical screen, and for each frame where its bytes lie, its place and
// its timing. Plain C++ so the fuzz target can build it without Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zuvo {

struct GifFrameSpan {
    std::size_t begin = 0;  // its graphic control extension, else its image
    std::size_t end = 0;    // one past its last data sub-block
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int delay = 0;     // hundredths of a second; 0 without a control extension
    int disposal = 0;  // 0 to 7
    bool isImage = true;  // false: ended by a plain text extension
};

struct GifLayout {
    int width = 0;
    int height = 0;
    std::size_t headerSize = 0;  // 13 bytes plus the global colour table
    std::vector<GifFrameSpan> frames;
};

// The bytes begin with "GIF".
bool IsGifData(const std::uint8_t* data, std::size_t size);

// Walks the blocks after the header. False when the data is too short for
// the header; otherwise the frames found before the trailer, an unknown
// block or a block reaching past the end (a truncated frame is left out).
bool WalkGifBlocks(const std::uint8_t* data, std::size_t size, GifLayout& layout);

// The frame as a GIF of its own: header, logical screen and global colour
// table of the file, the frame's bytes, a trailer. Empty if the span does not
// lie within the data.
std::vector<std::uint8_t> StandaloneGifFrame(const std::uint8_t* data, std::size_t size,
                                             const GifLayout& layout, const GifFrameSpan& frame);

}  // namespace zuvo
