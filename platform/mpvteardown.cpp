#include "platform/mpvteardown.h"

#include "platform/mpvplayer.h"
#include "platform/restartclock.h"

#include <QElapsedTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <mpv/client.h>

namespace velmora {

namespace {

// How long a closing player waits for its video output to close.
constexpr int kVideoCloseWaitMs = 500;

// Cores being shut down, each on a thread of its own: the program's exit
// waits a bounded time for them.
struct Teardowns {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};

Teardowns& teardowns()
{
    // Never destroyed: a teardown may end after the static objects have gone.
    static auto* t = new Teardowns;
    return *t;
}

} // namespace

void closeVideoOutput(mpv_handle* core)
{
    // None opened from here on either: a file still opening would put one
    // on a window that is about to go.
    mpv_set_property_string(core, "force-window", "no");
    mpv_set_property_string(core, "vid", "no");
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kVideoCloseWaitMs) {
        char* vo = mpv_get_property_string(core, "current-vo");
        if (!vo)
            return;
        mpv_free(vo);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void destroyElsewhere(mpv_handle* core, std::unique_ptr<RestartStamper> stamper)
{
    {
        const std::lock_guard lock(teardowns().mutex);
        ++teardowns().count;
    }
    std::thread([core, stamper = std::move(stamper)]() mutable {
        mpv_terminate_destroy(core);
        stamper.reset(); // its thread ends on the core's shutdown
        Teardowns& t = teardowns();
        const std::lock_guard lock(t.mutex);
        --t.count;
        t.ended.notify_all();
    }).detach();
}

bool waitForPlayerTeardowns(int timeoutMs)
{
    Teardowns& t = teardowns();
    std::unique_lock lock(t.mutex);
    return t.ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return t.count == 0; });
}

} // namespace velmora
