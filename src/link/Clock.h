// The monotonic milliseconds that every wait and time-out on the line counts in.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

namespace zuvo {

inline std::int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

inline void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace zuvo
