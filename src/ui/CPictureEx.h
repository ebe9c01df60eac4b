// A picture control that plays a multi-frame GIF on a thread of its own, so
// the animation keeps moving whatever the window thread is doing. The block
// walk, composition, disposal and timing are done here; each frame is decoded
// on its own by Qt's GIF reader.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zuvo::ui {

class CPictureEx : public QWidget {
    Q_OBJECT
public:
    struct FrameInfo {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        int delay = 0;  // hundredths of a second
        int disposal = 0;
    };
    // Called on the animation thread after a frame is drawn, before its delay:
    // the frame's index, the wait in ms and the picture as now shown.
    using FrameShownHook = std::function<void(int frame, int waitMs, const QImage& picture)>;

    explicit CPictureEx(QWidget* parent = nullptr);
    ~CPictureEx() override;
    CPictureEx(const CPictureEx&) = delete;
    CPictureEx& operator=(const CPictureEx&) = delete;

    // Resource ":/GIF/<number>" (the busy animation is 1008).
    bool LoadFromResource(int number);
    bool LoadFromResource(const QString& path);
    bool LoadFromMemory(const std::uint8_t* bytes, std::size_t count);
    bool LoadFromMemory(const QByteArray& bytes);

    void StartAnimation();
    // Ends the animation thread at once, also in the middle of a delay.
    void StopAnimation();
    void ReleasePicture();

    bool IsPrepared() const { return prepared_; }
    bool IsGif() const { return isGif_; }
    bool IsPlaying() const { return playing_.load(); }
    int FrameCount() const { return static_cast<int>(frames_.size()); }
    FrameInfo Frame(int index) const;
    // Meaningful while no animation thread runs.
    int CurrentFrame() const { return current_.load(); }
    QColor BackgroundColor() const { return background_; }
    QSize PictureSize() const { return {width_, height_}; }
    // A copy of the off-screen picture.
    QImage Snapshot() const;
    void SetFrameShownHook(FrameShownHook hook);

    // The time a frame stays: below 5 hundredths it is 100 ms.
    static int FrameDelayMs(int hundredths) { return hundredths >= 5 ? hundredths * 10 : 100; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Frame_ {
        QImage image;  // the frame's own rectangle, transparent where the GIF says so
        FrameInfo info;
    };

    bool PrepareBuffer(int width, int height);
    void AnimationLoop();
    // Waits up to ms; true when told to stop.
    bool WaitForExit(int ms);
    bool ExitRequested();
    // With the picture lock held.
    void ApplyDisposal(const Frame_& frame);

    int width_ = 0;
    int height_ = 0;
    QColor background_ = Qt::white;
    bool isGif_ = false;
    std::vector<Frame_> frames_;
    QImage still_;
    std::atomic<int> current_{0};
    bool prepared_ = false;

    // The off-screen picture is drawn by the animation thread and copied to
    // the screen by the window thread: one lock keeps each side whole.
    mutable std::mutex pictureMutex_;
    QImage offscreen_;
    QImage saved_;
    bool hasSaved_ = false;

    std::thread thread_;
    std::mutex exitMutex_;
    std::condition_variable exitEvent_;
    bool exit_ = false;
    std::atomic<bool> playing_{false};

    std::mutex hookMutex_;
    FrameShownHook hook_;
};

}  // namespace zuvo::ui
