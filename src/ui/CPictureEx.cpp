/*
 * Loads a picture from a Qt resource or from bytes and shows it from an off-screen image that the
 * widget copies to the screen when painted. Non-GIF data and one-frame GIFs are decoded once as a
 * still picture. A multi-frame GIF is split by WalkGifBlocks into frame spans, and each span is
 * decoded on its own and cropped to its rectangle. StartAnimation either draws the still picture
 * once or starts a thread running AnimationLoop, which composes frames into the off-screen image
 * under pictureMutex_ and sleeps on a condition variable. StopAnimation, which ReleasePicture and
 * every load call first, ends and joins that thread before any frame data changes.
 */
#include "CPictureEx.h"

#include <QFile>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

#include <climits>
#include <system_error>

#include "GifBlockWalk.h"

// Resources of a static library are registered only when asked for by name.
static void InitBusyResource()
{
    // Q_INIT_RESOURCE has to be used outside any namespace, so it sits in this free function and
    // the constructor calls it.
    Q_INIT_RESOURCE(busy);
}

namespace zuvo::ui {

namespace {

QImage Decode(const std::uint8_t* bytes, std::size_t count, const char* format)
{
    // QImage::fromData takes an int length, so an empty buffer or one longer than INT_MAX gives a
    // null image instead of a cut-off length.
    if (count == 0 || count > static_cast<std::size_t>(INT_MAX))
        return {};
    return QImage::fromData(bytes, static_cast<int>(count), format);
}

}  // namespace

CPictureEx::CPictureEx(QWidget* parent) : QWidget(parent)
{
    InitBusyResource();
}

CPictureEx::~CPictureEx()
{
    ReleasePicture();
}

bool CPictureEx::LoadFromResource(int number)
{
    // The number becomes the resource path, so 1008 opens ":/GIF/1008".
    return LoadFromResource(QStringLiteral(":/GIF/%1").arg(number));
}

bool CPictureEx::LoadFromResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A resource that cannot be opened also drops any earlier picture, the same as a failed
        // decode.
        ReleasePicture();
        return false;
    }
    return LoadFromMemory(file.readAll());
}

bool CPictureEx::LoadFromMemory(const QByteArray& bytes)
{
    return LoadFromMemory(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                          static_cast<std::size_t>(bytes.size()));
}

bool CPictureEx::LoadFromMemory(const std::uint8_t* bytes, std::size_t count)
{
    // The old thread is stopped and the old frames are dropped before frames_ is refilled, and
    // every failure below returns with nothing prepared.
    ReleasePicture();
    if (!bytes || count == 0)
        return false;

    if (!IsGifData(bytes, count)) {
        // A null format lets Qt guess the format from the data, and the buffer takes the decoded
        // image's size.
        still_ = Decode(bytes, count, nullptr);
        if (still_.isNull() || !PrepareBuffer(still_.width(), still_.height())) {
            ReleasePicture();
            return false;
        }
        return true;
    }

    isGif_ = true;
    GifLayout layout;
    if (!WalkGifBlocks(bytes, count, layout) || layout.frames.empty()) {
        ReleasePicture();
        return false;
    }
    if (layout.frames.size() == 1) {
        // The whole file is decoded at once, but the buffer gets the GIF's logical screen size
        // from the layout.
        still_ = Decode(bytes, count, "GIF");
        if (still_.isNull() || !PrepareBuffer(layout.width, layout.height)) {
            ReleasePicture();
            return false;
        }
        return true;
    }

    for (const GifFrameSpan& span : layout.frames) {
        // Each span is wrapped as a GIF of its own so that the reader decodes only that frame;
        // disposal and composition are done here.
        const std::vector<std::uint8_t> one = StandaloneGifFrame(bytes, count, layout, span);
        QImage decoded = Decode(one.data(), one.size(), "GIF");
        if (decoded.isNull())
            continue;  // a frame the decoder refuses is left out
        // The reader gives the whole logical screen with the frame in its
        // place; keep only the frame's own rectangle.
        const QRect own(span.left, span.top, span.width, span.height);
        // For example, a 20x8 frame at (10,5) on a 100x50 screen is decoded as 100x50 and
        // copy(10,5,20,8) keeps only its own part. If there is no overlap, the frame keeps a null
        // image but still keeps its timing.
        if (decoded.size() != own.size() || own.topLeft() != QPoint(0, 0)) {
            const QRect part = own.intersected(decoded.rect());
            decoded = part.isEmpty() ? QImage() : decoded.copy(part);
        }
        Frame_ frame;
        // Premultiplied ARGB keeps the frame's transparency, so the frame blends over the opaque
        // RGB32 buffer.
        frame.image = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        frame.info = {span.left, span.top, span.width, span.height, span.delay, span.disposal};
        frames_.push_back(std::move(frame));
    }
    if (frames_.empty() || !PrepareBuffer(layout.width, layout.height)) {
        ReleasePicture();
        return false;
    }
    return true;
}

bool CPictureEx::PrepareBuffer(int width, int height)
{
    // The QImage is null when the size cannot be allocated, for example a zero width, and then
    // nothing is prepared.
    QImage picture(width, height, QImage::Format_RGB32);
    if (picture.isNull())
        return false;
    width_ = width;
    height_ = height;
    resize(width, height);
    // The file's own background colour index is not used.
    background_ = palette().color(QPalette::Button);
    picture.fill(palette().color(QPalette::Window));
    {
        std::lock_guard lock(pictureMutex_);
        offscreen_ = std::move(picture);
    }
    prepared_ = true;
    // The buffer covers the whole widget, so Qt does not need to erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    updateGeometry();
    update();
    return true;
}

void CPictureEx::StartAnimation()
{
    if (!prepared_)
        return;
    if (isGif_ && frames_.size() > 1) {
        // The joinable check stops a second call from starting another thread. If creating the
        // thread throws, IsPlaying stays false.
        if (thread_.joinable())
            return;  // already playing
        try {
            thread_ = std::thread(&CPictureEx::AnimationLoop, this);
        } catch (const std::system_error&) {
            // The picture keeps its first fill.
        }
        return;
    }
    {
        // A still picture is drawn once, scaled to width_ x height_, which for non-GIF data is its
        // own size.
        std::lock_guard lock(pictureMutex_);
        QPainter painter(&offscreen_);
        painter.drawImage(QRect(0, 0, width_, height_), still_);
    }
    update();
}

void CPictureEx::StopAnimation()
{
    playing_ = false;
    {
        std::lock_guard lock(exitMutex_);
        // exit_ is set under exitMutex_, so the predicate in WaitForExit cannot miss the wake-up.
        exit_ = true;
    }
    exitEvent_.notify_all();
    // The thread only draws and waits on the exit event, so it ends at once;
    // nothing it uses may be freed before it has.
    if (thread_.joinable())
        thread_.join();
    // exit_ is cleared after the join, so a later StartAnimation's thread does not stop at once.
    // current_ is kept, so playback resumes from the frame it stopped on.
    std::lock_guard lock(exitMutex_);
    exit_ = false;
}

void CPictureEx::ReleasePicture()
{
    // The thread reads frames_ without a lock, so it must end before frames_ is cleared.
    StopAnimation();
    frames_.clear();
    still_ = QImage();
    {
        std::lock_guard lock(pictureMutex_);
        offscreen_ = QImage();
        saved_ = QImage();
        hasSaved_ = false;
    }
    prepared_ = false;
    isGif_ = false;
    width_ = 0;
    height_ = 0;
    current_ = 0;
    background_ = Qt::white;
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    update();
}

CPictureEx::FrameInfo CPictureEx::Frame(int index) const
{
    // An index out of range gives an all-zero FrameInfo.
    if (index < 0 || index >= FrameCount())
        return {};
    return frames_[static_cast<std::size_t>(index)].info;
}

QImage CPictureEx::Snapshot() const
{
    std::lock_guard lock(pictureMutex_);
    // The deep copy is taken under the lock, so the caller never gets a half-drawn frame.
    return offscreen_.copy();
}

void CPictureEx::SetFrameShownHook(FrameShownHook hook)
{
    std::lock_guard lock(hookMutex_);
    // The loop copies the hook once per frame, so a new hook takes effect from the next frame.
    hook_ = std::move(hook);
}

QSize CPictureEx::sizeHint() const
{
    return prepared_ ? QSize(width_, height_) : QWidget::sizeHint();
}

void CPictureEx::paintEvent(QPaintEvent* /*event*/)
{
    if (!prepared_)
        return;
    QPainter painter(this);
    // The lock is held for the copy so the thread cannot draw into the image halfway through it.
    std::lock_guard lock(pictureMutex_);
    painter.drawImage(0, 0, offscreen_);
}

bool CPictureEx::ExitRequested()
{
    std::lock_guard lock(exitMutex_);
    return exit_;
}

bool CPictureEx::WaitForExit(int ms)
{
    std::unique_lock lock(exitMutex_);
    // The predicate makes spurious wake-ups harmless. It returns true if exit_ was set before or
    // during the wait, and false on timeout.
    return exitEvent_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return exit_; });
}

void CPictureEx::ApplyDisposal(const Frame_& frame)
{
    const FrameInfo& f = frame.info;
    // Disposal 2 clears the frame's rectangle to background_. Disposal 3 puts back the area saved
    // before the frame was drawn, using Source mode so the pixels replace instead of blend. Other
    // values leave the frame in place.
    if (f.disposal == 2) {
        QPainter painter(&offscreen_);
        painter.fillRect(QRect(f.left, f.top, f.width, f.height), background_);
    } else if (f.disposal == 3 && hasSaved_) {
        QPainter painter(&offscreen_);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(f.left, f.top, saved_);
        saved_ = QImage();
        hasSaved_ = false;
    }
}

void CPictureEx::AnimationLoop()
{
    playing_ = true;
    const std::size_t count = frames_.size();
    {
        // After a stop this finishes the frame that was showing.
        std::lock_guard lock(pictureMutex_);
        ApplyDisposal(frames_[static_cast<std::size_t>(current_) % count]);
    }
    while (!ExitRequested()) {
        const int index = current_;
        const Frame_& frame = frames_[static_cast<std::size_t>(index) % count];
        const FrameInfo& f = frame.info;
        QImage shown;
        FrameShownHook hook;
        {
            std::lock_guard lock(hookMutex_);
            // The hook is copied so that it is called with no lock held.
            hook = hook_;
        }
        {
            std::lock_guard lock(pictureMutex_);
            // The area is saved before the frame covers it, for ApplyDisposal to restore later.
            if (f.disposal == 3) {
                saved_ = offscreen_.copy(f.left, f.top, f.width, f.height);
                hasSaved_ = true;
            }
            QPainter painter(&offscreen_);
            painter.drawImage(f.left, f.top, frame.image);
            painter.end();
            // The full copy is made only when a hook will receive it.
            if (hook)
                shown = offscreen_.copy();
        }
        // update() has to run on the widget's thread, so the call is queued there.
        QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
        const int waitMs = FrameDelayMs(f.delay);
        // The time the hook takes adds to the time this frame is shown.
        if (hook)
            hook(index, waitMs, shown);
        // A stop during the wait leaves before this frame's disposal, so the frame stays drawn and
        // current_ still points at it.
        if (ExitRequested() || WaitForExit(waitMs))
            break;
        std::lock_guard lock(pictureMutex_);
        ApplyDisposal(frame);
        // With 3 frames, index 2 wraps to 0 and the buffer is cleared to background, so each loop
        // starts on an empty screen.
        if (static_cast<std::size_t>(index) + 1 >= count) {
            current_ = 0;
            offscreen_.fill(background_);
        } else {
            current_ = index + 1;
        }
    }
    playing_ = false;
}

}  // namespace zuvo::ui
