/*
 * The core's receive thread and its hand-over to the window thread. The thread reads bytes from
 * the communication module and feeds them one by one to a FrameParser. It answers each frame with
 * an ACK or a NAK. Each delivered record is logged, queued under queueMutex_, and followed by a
 * posted OnRfMessage. That call drains the queue and handles each record. The loop ends when a
 * stop is signalled through stopMutex_ and stopCv_, or when connection_ becomes 0.
 */
#include <algorithm>
#include <chrono>
#include <vector>

#include "core/Configurator.h"
#include "protocol/Messages.h"

namespace zuvo {

namespace {
constexpr int kReadBufferSize = 65536;
// Longest wait for bytes in one pass; Disconnect allows 300 ms per stop signal.
constexpr int kDataWaitMs = 100;
}  // namespace

void Configurator::ReceiveThread()
{
    LinkModuleOps ops = module_.Ops();
    // Without WaitForData, each pass pauses 1 ms instead.
    if (!options_.useDataWait)
        ops.WaitForData = nullptr;
    // Without these two operations the thread returns before running_ is ever set.
    if (!ops.IsBufferNotEmpty || !ops.ReadBuffer)
        return;
    running_.store(true);

    auto stopSignalled = [this] {
        std::lock_guard lock(stopMutex_);
        return stopSignalled_;
    };
    // The pause ends early once a stop is signalled, so stopping is not held up by it.
    auto pauseOneMs = [this] {
        std::unique_lock lock(stopMutex_);
        stopCv_.wait_for(lock, std::chrono::milliseconds(1), [this] { return stopSignalled_; });
    };

    FrameParser parser(NowMs());
    std::vector<std::uint8_t> buffer(kReadBufferSize);
    RFMSG answer{};

    if (connection_.load() != 0) {
        for (;;) {
            if (stopSignalled())
                break;
            // The handle is read afresh each pass.
            const LinkHandleValue handle = connection_.load();
            bool announced = false;
            if (ops.WaitForData)
                announced = ops.WaitForData(handle, kDataWaitMs) != 0;
            else
                pauseOneMs();
            // Only a count of passes; the relaxed order imposes nothing on other memory.
            receivePasses_.fetch_add(1, std::memory_order_relaxed);

            bool gotBytes = false;
            const int waiting = ops.IsBufferNotEmpty(handle);
            if (waiting > 0) {
                const int want = std::min(waiting, kReadBufferSize);
                // The count is clamped to want even if the module reports more. For example, 70000
                // waiting bytes give want 65536.
                const int count = std::min(ops.ReadBuffer(handle, buffer.data(), want), want);
                if (count > 0) {
                    gotBytes = true;
                    for (int i = 0; i < count; ++i) {
                        const auto outcome = parser.Feed(buffer[static_cast<std::size_t>(i)], NowMs());
                        if (outcome == FrameParser::Outcome::Delivered) {
                            const RFMSG& record = parser.Delivered();
                            // Each frame is acknowledged before it is logged and queued.
                            answer.id = kIdAck;
                            SendFrame(answer);
                            AddLogLine(FormatLogText(record, true));
                            {
                                std::lock_guard lock(queueMutex_);
                                queue_.push_back(record);
                            }
                            // One call is posted per record, but each call drains the whole queue,
                            // so a later call may find it empty and return.
                            host_.Post([this] { OnRfMessage(); });
                        } else if (outcome == FrameParser::Outcome::Rejected) {
                            answer.id = kIdNak;
                            SendFrame(answer);
                        }
                    }
                }
            }
            if (!gotBytes) {
                // Expire is given the current time on each pass that brought no bytes.
                parser.Expire(NowMs());
                // A module that reports bytes it then does not hand over (a line
                // that hung up) would otherwise make this loop spin.
                if (announced)
                    pauseOneMs();
            }
            // A connection cleared elsewhere ends the loop after the pass under way.
            if (connection_.load() == 0)
                break;
        }
    }
    running_.store(false);
}

void Configurator::OnRfMessage()
{
    // Records are taken one at a time until the queue is empty, including records added while an
    // earlier one was being handled.
    for (;;) {
        RFMSG record;
        {
            std::lock_guard lock(queueMutex_);
            if (queue_.empty())
                return;
            record = queue_.front();
            queue_.pop_front();
        }
        // Handled without the lock: the handler may pump events and come back here.
        HandleMessage(record);
    }
}

}  // namespace zuvo
