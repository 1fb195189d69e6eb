#pragma once

#include <memory>

struct mpv_handle;

namespace velmora {

class RestartStamper;

// Closes `core`'s video output on the calling thread, while every window it
// draws on still exists: closed on the teardown thread after Qt had
// destroyed the player's window, an X video output still drew into it, and
// Xlib's default error handler ends the process. Bounded: a core that does
// not answer in time is left to the teardown thread.
void closeVideoOutput(mpv_handle* core);

// Shuts `core` down on a thread of its own, then ends `stamper`. libmpv's
// shutdown waits for its demuxer, and a demuxer stuck in a read (a stalled
// mount, a pipe nobody writes to) never comes back: the GUI thread hands the
// core over and goes on. waitForPlayerTeardowns (mpvplayer.h) waits for
// these threads at the program's exit.
void destroyElsewhere(mpv_handle* core, std::unique_ptr<RestartStamper> stamper);

} // namespace velmora
