/*
 * Walks a GIF's blocks with a bounds check before each read, recording where each frame's bytes
 * lie without decoding pixels. A graphic control extension opens a pending frame with its delay
 * and disposal. The next image descriptor or plain text extension closes that frame into
 * layout.frames. Any other block, including the trailer, or a block reaching past the end stops
 * the walk. StandaloneGifFrame splices the file's header with one recorded span into a GIF of its
 * own.
 */
#include "GifBlockWalk.h"

namespace zuvo {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr std::size_t kScreenEnd = 13;  // "GIF89a" + logical screen descriptor

int Le16(const std::uint8_t* p)
{
    // Little-endian: bytes 0x40 0x01 give 320.
    return p[0] | (p[1] << 8);
}

std::size_t ColourTableSize(std::uint8_t packed)
{
    // Bit 7 flags a table, and the low three bits n give 2^(n+1) three-byte entries, so packed
    // 0x87 gives 3 * 256 = 768 bytes.
    return (packed & 0x80) ? 3u * (2u << (packed & 0x07)) : 0u;
}

// Position after a run of data sub-blocks starting at pos, or kNone when the
// run reaches past the end. Every step moves forward, so this ends.
std::size_t SkipSubBlocks(const std::uint8_t* data, std::size_t size, std::size_t pos)
{
    while (pos < size) {
        const std::size_t n = data[pos++];
        if (n == 0)
            return pos;
        // After the increment pos is at most size, so size - pos cannot wrap and nothing is added
        // to pos before the check.
        if (n > size - pos)
            return kNone;
        pos += n;
    }
    return kNone;
}

// Whether count bytes from pos lie within the data.
bool Fits(std::size_t size, std::size_t pos, std::size_t count)
{
    return pos <= size && count <= size - pos;
}

}  // namespace

bool IsGifData(const std::uint8_t* data, std::size_t size)
{
    return data && size >= 3 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F';
}

bool WalkGifBlocks(const std::uint8_t* data, std::size_t size, GifLayout& layout)
{
    layout = GifLayout{};
    if (!IsGifData(data, size) || size < kScreenEnd)
        return false;
    layout.width = Le16(data + 6);
    layout.height = Le16(data + 8);
    layout.headerSize = kScreenEnd + ColourTableSize(data[10]);

    GifFrameSpan pending;
    bool haveControl = false;
    std::size_t pos = layout.headerSize;
    while (pos < size) {
        const std::uint8_t kind = data[pos];
        if (kind == 0x2C) {
            if (!Fits(size, pos, 10))
                break;
            const std::uint8_t* d = data + pos;
            // Ten descriptor bytes (packed field at offset 9), an optional local colour table,
            // then one byte before the sub-blocks, which Fits checks first.
            std::size_t p = pos + 10 + ColourTableSize(d[9]);
            if (!Fits(size, p, 1))
                break;
            p = SkipSubBlocks(data, size, p + 1);
            if (p == kNone)
                break;
            // With a control extension pending, the start recorded there is kept, so the span also
            // covers extensions between the control and the image.
            pending.begin = haveControl ? pending.begin : pos;
            pending.end = p;
            pending.left = Le16(d + 1);
            pending.top = Le16(d + 3);
            pending.width = Le16(d + 5);
            pending.height = Le16(d + 7);
            pending.isImage = true;
            layout.frames.push_back(pending);
            pending = GifFrameSpan{};
            haveControl = false;
            pos = p;
            continue;
        }
        if (kind != 0x21 || !Fits(size, pos, 2))
            break;
        const std::uint8_t label = data[pos + 1];
        if (label == 0xF9) {
            if (!Fits(size, pos, 8))
                break;
            // Extensions may follow before the image; the frame's bytes start here.
            if (!haveControl)
                pending.begin = pos;
            haveControl = true;
            // Disposal is bits 2 to 4 of the packed byte; the 8 bytes skipped are introducer,
            // label, size, four data bytes and the terminator.
            pending.disposal = (data[pos + 3] >> 2) & 0x07;
            pending.delay = Le16(data + pos + 4);
            pos += 8;
            continue;
        }
        std::size_t fixed = 0;
        // Fixed part before the sub-blocks: introducer and label, plus 12 bytes for an application
        // extension or 13 for plain text.
        if (label == 0xFF)
            fixed = 14;
        else if (label == 0xFE)
            fixed = 2;
        else if (label == 0x01)
            fixed = 15;
        else
            break;
        if (!Fits(size, pos, fixed))
            break;
        const std::size_t p = SkipSubBlocks(data, size, pos + fixed);
        if (p == kNone)
            break;
        if (label == 0x01) {
            // A plain text extension ends a frame like an image does.
            pending.begin = haveControl ? pending.begin : pos;
            pending.end = p;
            pending.isImage = false;
            layout.frames.push_back(pending);
            pending = GifFrameSpan{};
            haveControl = false;
        }
        pos = p;
    }
    // True even with no frames; a truncated or unknown block only ends the list.
    return true;
}

std::vector<std::uint8_t> StandaloneGifFrame(const std::uint8_t* data, std::size_t size,
                                             const GifLayout& layout, const GifFrameSpan& frame)
{
    std::vector<std::uint8_t> out;
    // A span that does not lie within these bytes and after the header gives an empty result
    // instead of a read out of range.
    if (!data || layout.headerSize > size || frame.begin < layout.headerSize ||
        frame.begin > frame.end || frame.end > size)
        return out;
    out.reserve(layout.headerSize + (frame.end - frame.begin) + 1);
    out.insert(out.end(), data, data + layout.headerSize);
    out.insert(out.end(), data + frame.begin, data + frame.end);
    // The GIF trailer.
    out.push_back(0x3B);
    return out;
}

}  // namespace zuvo
