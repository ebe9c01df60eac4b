/*
 * Tests GIF handling at two levels: WalkGifBlocks, which splits GIF bytes into a header and one
 * span per frame, and CPictureEx, which loads pictures from memory or a numbered resource and
 * plays GIFs with more than one frame. Test GIFs come from BuildGif with a four-colour palette.
 * Each frame spec lists left, top, width, height, delay, disposal and transparent index, then the
 * pixels; a trailing false leaves out the control extension. Recorder gathers what the frame hook
 * reports under a mutex, and the tests wait on it with a time limit before reading. Checks cover
 * frame order, per-frame waits, composed pixels after disposal, prompt stopping, and refused data.
 */
#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "GifBuilder.h"
#include "ui/CPictureEx.h"
#include "ui/GifBlockWalk.h"

namespace {

using zuvo::test::BuildGif;
using zuvo::test::Filled;
using zuvo::test::GifFrameSpec;
using zuvo::ui::CPictureEx;

// Palette indices 0 to 3 are red, green, blue and black, so Filled(w, h, 1) is a green block and
// Filled(w, h, 2) a blue one.
const std::array<zuvo::test::Rgb, 4> kPalette = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}}};
constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kGreen = qRgb(0, 255, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);
constexpr QRgb kBlack = qRgb(0, 0, 0);

// Collects what the animation thread shows, frame by frame.
struct Recorder {
    // Shown holds one entry per hook call: the frame index, its wait in milliseconds, and the
    // composed picture.
    struct Shown {
        int frame;
        int waitMs;
        QImage picture;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Shown> shown;

    CPictureEx::FrameShownHook Hook()
    {
        // The hook appends under the mutex and wakes every waiter, so WaitFor can be used from the
        // test thread while frames come from the animation.
        return [this](int frame, int waitMs, const QImage& picture) {
            std::lock_guard lock(mutex);
            shown.push_back({frame, waitMs, picture});
            changed.notify_all();
        };
    }
    // Bounded: false when fewer than count frames came in time.
    bool WaitFor(std::size_t count, std::chrono::seconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(mutex);
        // With a predicate, wait_for returns the predicate's value when time runs out, so the
        // result is true only once count entries have arrived.
        return changed.wait_for(lock, limit, [&] { return shown.size() >= count; });
    }
};

QByteArray Bytes(const std::vector<std::uint8_t>& v)
{
    // Bytes copies a byte vector into a QByteArray for the overloads that take one.
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

TEST(GifSupport, QtReaderHasGif)
{
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("gif"));
}

TEST(GifBlockWalk, FindsFramesAndStopsAtTheEnd)
{
    // A GIF header is 13 bytes. The four-colour global table adds 4 * 3 = 12 more, so the first
    // frame's span starts at offset 25.
    const std::vector<std::uint8_t> good = BuildGif(
        8, 8, kPalette,
        {{0, 0, 8, 8, 7, 1, -1, Filled(8, 8, 0)}, {2, 3, 4, 2, 3, 2, 1, Filled(4, 2, 1)}});
    std::vector<std::uint8_t> withoutControl = BuildGif(4, 4, kPalette, {{0, 0, 4, 4, 0, 0, -1, Filled(4, 4, 0), false}});
    // Dropping the last 5 bytes cuts into the second frame's data, so only the first frame is
    // complete.
    const std::vector<std::uint8_t> truncated(good.begin(), good.end() - 5);
    std::vector<std::uint8_t> unknownBlock = good;
    unknownBlock.insert(unknownBlock.begin() + 13 + 12, 0x77);  // before the first extension
    std::vector<std::uint8_t> hugeTable(good.begin(), good.begin() + 13);
    // Offset 10 is the screen descriptor's packed byte. 0x87 sets the global-table flag with size
    // bits 7, which means 2^(7+1) = 256 entries * 3 = 768 bytes.
    hugeTable[10] = 0x87;  // 768 bytes of colour table that are not there

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool isGif;
        std::size_t frames;
    };
    // isGif reports whether the header could be read. frames counts only spans that lie wholly
    // inside the data; the loop below checks that each end stays within the byte count.
    const std::vector<Case> cases = {
        {"two frames", good, true, 2},
        {"empty", {}, false, 0},
        {"only the signature", {'G', 'I', 'F'}, false, 0},
        {"header cut", {good.begin(), good.begin() + 12}, false, 0},
        {"colour table past the end", hugeTable, true, 0},
        {"last frame cut", truncated, true, 1},
        {"unknown block first", unknownBlock, true, 0},
        {"frame without control extension", withoutControl, true, 1},
    };
    for (const Case& c : cases) {
        zuvo::GifLayout layout;
        EXPECT_EQ(zuvo::WalkGifBlocks(c.bytes.data(), c.bytes.size(), layout), c.isGif) << c.name;
        EXPECT_EQ(layout.frames.size(), c.frames) << c.name;
        for (const zuvo::GifFrameSpan& f : layout.frames)
            EXPECT_LE(f.end, c.bytes.size()) << c.name;
    }

    zuvo::GifLayout layout;
    ASSERT_TRUE(zuvo::WalkGifBlocks(good.data(), good.size(), layout));
    EXPECT_EQ(layout.width, 8);
    EXPECT_EQ(layout.headerSize, 13u + 12u);
    const zuvo::GifFrameSpan& second = layout.frames.at(1);
    EXPECT_EQ(second.left, 2);
    EXPECT_EQ(second.top, 3);
    EXPECT_EQ(second.width, 4);
    EXPECT_EQ(second.height, 2);
    EXPECT_EQ(second.delay, 3);
    EXPECT_EQ(second.disposal, 2);
    // A frame's span begins at its Graphic Control Extension (0x21 0xF9), not at the image
    // descriptor, so the delay and disposal travel with the frame.
    EXPECT_EQ(good[second.begin], 0x21);
    EXPECT_EQ(good[second.begin + 1], 0xF9);
    // The standalone frame is the 25 header bytes, then the frame's span, then the 0x3B trailer.
    // That makes a one-frame GIF that Qt can decode on its own.
    const std::vector<std::uint8_t> one = zuvo::StandaloneGifFrame(good.data(), good.size(), layout, second);
    EXPECT_TRUE(std::equal(good.begin(), good.begin() + 25, one.begin()));
    EXPECT_EQ(one.back(), 0x3B);
    EXPECT_FALSE(QImage::fromData(one.data(), static_cast<int>(one.size()), "GIF").isNull());
}

TEST(CPictureEx, LoadsTheBusyAnimation)
{
    CPictureEx picture;
    ASSERT_TRUE(picture.LoadFromResource(1008));
    EXPECT_TRUE(picture.IsGif());
    EXPECT_EQ(picture.PictureSize(), QSize(32, 32));
    EXPECT_EQ(picture.size(), QSize(32, 32));
    ASSERT_EQ(picture.FrameCount(), 12);
    for (int i = 0; i < 12; ++i) {
        const CPictureEx::FrameInfo f = picture.Frame(i);
        EXPECT_EQ(f.disposal, 3) << i;
        EXPECT_EQ(QRect(f.left, f.top, f.width, f.height), QRect(0, 0, 32, 32)) << i;
        // Every frame's delay maps to 100 ms, even though frame 11 stores a delay of 0: a zero
        // delay is played as 100 ms.
        EXPECT_EQ(CPictureEx::FrameDelayMs(f.delay), 100) << i;
    }
    EXPECT_EQ(picture.Frame(11).delay, 0);
}

TEST(CPictureEx, ComposesFramesWithTheirDisposalAndTiming)
{
    // 8 x 8: red everywhere (stays), a green square (back to background),
    // a blue 2 x 2 with one transparent pixel (back to what was there), a
    // black dot in the corner.
    std::vector<std::uint8_t> blue = {2, 2, 2, 3};
    // The four frames have delays 5, 4, 0, 10 and disposals 1, 2, 3, 0. Only the third frame has a
    // transparent index, which is 3.
    const std::vector<std::uint8_t> gif = BuildGif(
        8, 8, kPalette,
        {{0, 0, 8, 8, 5, 1, -1, Filled(8, 8, 0)},
         {2, 2, 4, 4, 4, 2, -1, Filled(4, 4, 1)},
         {0, 0, 2, 2, 0, 3, 3, blue},
         {7, 7, 1, 1, 10, 0, -1, Filled(1, 1, 3)}});
    CPictureEx picture;
    ASSERT_TRUE(picture.LoadFromMemory(gif.data(), gif.size()));
    ASSERT_EQ(picture.FrameCount(), 4);
    const QRgb background = picture.BackgroundColor().rgb();
    // The background must differ from red, or returning the green square to the background would
    // look the same as keeping the red.
    ASSERT_NE(background, kRed);

    Recorder recorder;
    picture.SetFrameShownHook(recorder.Hook());
    picture.StartAnimation();
    // Five shown frames means the cycle has wrapped once, back to frame 0.
    const bool enough = recorder.WaitFor(5);
    picture.StopAnimation();
    ASSERT_TRUE(enough);
    EXPECT_FALSE(picture.IsPlaying());

    const std::vector<int> frames = {0, 1, 2, 3, 0};
    // The delays are in units of 10 ms. A delay of 5 gives 50 ms, and 10 gives 100 ms. The delays
    // 4 and 0 also play as 100 ms.
    const std::vector<int> waits = {50, 100, 100, 100, 50};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(recorder.shown[i].frame, frames[i]) << i;
        EXPECT_EQ(recorder.shown[i].waitMs, waits[i]) << i;
    }

    struct Pixel {
        std::size_t shown;
        int x;
        int y;
        QRgb colour;
    };
    // Rows are indices into shown. By shown 2 the green square (2..5) has gone back to the
    // background, and blue covers (0,0) to (1,1). Disposal 3 then brings red back there by shown
    // 3, while the black dot appears at (7,7).
    const std::vector<Pixel> pixels = {
        {0, 0, 0, kRed},       {0, 7, 7, kRed},
        {1, 2, 2, kGreen},     {1, 5, 5, kGreen},      {1, 6, 6, kRed},      {1, 1, 1, kRed},
        {2, 2, 2, background}, {2, 5, 5, background},  {2, 0, 0, kBlue},     {2, 1, 0, kBlue},
        {2, 1, 1, kRed},  // transparent: red shows through
        {3, 0, 0, kRed},       {3, 1, 0, kRed},        {3, 3, 3, background}, {3, 7, 7, kBlack},
        {4, 7, 7, kRed},       {4, 3, 3, kRed},  // a new cycle starts from the background
    };
    for (const Pixel& p : pixels) {
        const QImage& shown = recorder.shown[p.shown].picture;
        EXPECT_EQ(shown.pixel(p.x, p.y), p.colour) << "shown " << p.shown << " at " << p.x << "," << p.y;
    }
}

TEST(CPictureEx, StopsAtOnceDuringALongDelay)
{
    const std::vector<std::uint8_t> gif = BuildGif(
        4, 4, kPalette,
        {{0, 0, 4, 4, 60000, 3, 3, Filled(4, 4, 0)}, {0, 0, 4, 4, 60000, 0, -1, Filled(4, 4, 1)}});
    CPictureEx picture;
    ASSERT_TRUE(picture.LoadFromMemory(gif.data(), gif.size()));
    Recorder recorder;
    picture.SetFrameShownHook(recorder.Hook());
    picture.StartAnimation();
    ASSERT_TRUE(recorder.WaitFor(1));
    EXPECT_EQ(recorder.shown[0].waitMs, 600000);

    const auto start = std::chrono::steady_clock::now();
    picture.StopAnimation();
    const auto took = std::chrono::steady_clock::now() - start;
    // Something that takes milliseconds, against a bound far from the delay.
    EXPECT_LT(took, std::chrono::seconds(2));
    EXPECT_FALSE(picture.IsPlaying());
    // After stopping, CurrentFrame stays at the frame that was showing.
    EXPECT_EQ(picture.CurrentFrame(), 0);

    // Playing again finishes the frame that was showing, then shows it anew.
    picture.StartAnimation();
    ASSERT_TRUE(recorder.WaitFor(2));
    // ReleasePicture while playing leaves the picture unprepared with no frames.
    picture.ReleasePicture();
    EXPECT_EQ(recorder.shown[1].frame, 0);
    EXPECT_FALSE(picture.IsPrepared());
    EXPECT_EQ(picture.FrameCount(), 0);
}

TEST(CPictureEx, StillPicturesAndRefusedData)
{
    QImage still(5, 3, QImage::Format_RGB32);
    still.fill(qRgb(10, 200, 30));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(still.save(&buffer, "PNG"));

    CPictureEx picture;
    ASSERT_TRUE(picture.LoadFromMemory(png));
    EXPECT_FALSE(picture.IsGif());
    EXPECT_EQ(picture.PictureSize(), QSize(5, 3));
    picture.StartAnimation();
    // A PNG loads as a still picture. StartAnimation on it still leaves Snapshot showing the
    // picture's own pixels.
    EXPECT_EQ(picture.Snapshot().pixel(4, 2), qRgb(10, 200, 30));

    const std::vector<std::uint8_t> single = BuildGif(3, 3, kPalette, {{0, 0, 3, 3, 0, 0, -1, Filled(3, 3, 2)}});
    ASSERT_TRUE(picture.LoadFromMemory(single.data(), single.size()));
    EXPECT_TRUE(picture.IsGif());
    // The single frame uses palette index 2, which is why (1,1) reads blue.
    EXPECT_EQ(picture.FrameCount(), 0);  // a single frame is a still picture
    picture.StartAnimation();
    EXPECT_FALSE(picture.IsPlaying());
    EXPECT_EQ(picture.Snapshot().pixel(1, 1), kBlue);

    const std::vector<std::uint8_t> header(single.begin(), single.begin() + 13 + 12);
    // Each of these fails to load and leaves the picture unprepared, even though the load before
    // them succeeded. They include a header alone (25 bytes, no frame), a bare signature, empty
    // data and text.
    const std::vector<QByteArray> refused = {QByteArray(), QByteArray("GIF89a"), Bytes(header),
                                             QByteArray("not a picture at all")};
    for (const QByteArray& bytes : refused) {
        EXPECT_FALSE(picture.LoadFromMemory(bytes)) << bytes.toStdString();
        EXPECT_FALSE(picture.IsPrepared());
    }
    EXPECT_FALSE(picture.LoadFromResource(4711));
}

}  // namespace
