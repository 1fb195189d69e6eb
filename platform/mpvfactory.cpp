#include "platform/mpvplayer.h"

#include "platform/dialogs.h"
#include "platform/mpvplayer_p.h"

namespace velmora {

const QString MpvPlayerFactory::kMissingPlayerText = QStringLiteral("缺少播放组件，无法播放音、视频文件！");

MpvPlayerFactory::MpvPlayerFactory(QStringList extraOptions, Dialogs* notices)
    : extraOptions_(std::move(extraOptions)), notices_(notices)
{}

void MpvPlayerFactory::tellMissingPlayer(QWidget* window)
{
    // Every player would say the same; once is enough.
    if (missingTold_ || !notices_)
        return;
    missingTold_ = true;
    notices_->message(window, kMissingPlayerText, MsgIcon::Exclamation, MsgButtons::Ok);
}

QStringList MpvPlayerFactory::defaultOptions()
{
    return {
        // Nothing from the user's mpv set-up, no scripts, no network helpers.
        QStringLiteral("config=no"),
        QStringLiteral("load-scripts=no"),
        QStringLiteral("ytdl=no"),
        QStringLiteral("osc=no"),
        QStringLiteral("load-stats-overlay=no"),
        QStringLiteral("load-osd-console=no"),
        QStringLiteral("load-auto-profiles=no"),
        QStringLiteral("resume-playback=no"),
        QStringLiteral("save-position-on-quit=no"),
        // A media file must not pull in anything else (playlists, references,
        // archives), and ffmpeg may open local files only.
        QStringLiteral("access-references=no"),
        QStringLiteral("load-unsafe-playlists=no"),
        QStringLiteral("ordered-chapters=no"),
        QStringLiteral("demuxer-lavf-o=protocol_whitelist=file"),
        // Nor any file that merely lies beside it: an old subtitle file would
        // run over the video being timed, or show the very sentence to be
        // typed by ear; an audio track, fonts or a cover would be stray too.
        QStringLiteral("sub-auto=no"),
        QStringLiteral("audio-file-auto=no"),
        QStringLiteral("cover-art-auto=no"),
        QStringLiteral("autoload-files=no"),
        // A subtitle track inside the media would give the sentence away as well.
        QStringLiteral("sid=no"),
        // The program's own controls and keys; mpv draws nothing over the video.
        QStringLiteral("input-default-bindings=no"),
        QStringLiteral("input-vo-keyboard=no"),
        QStringLiteral("osd-level=0"),
        QStringLiteral("terminal=no"),
        // Stay loaded at the end and when idle; unpaused seeks play on.
        QStringLiteral("idle=yes"),
        QStringLiteral("keep-open=yes"),
        QStringLiteral("keep-open-pause=no"),
        QStringLiteral("hr-seek=yes"),
        // A slower speed stretches the sound in time and keeps its pitch.
        QStringLiteral("audio-pitch-correction=yes"),
        // Work without a sound device and without a GPU. Never SDL (it took
        // Qt's X connection down) nor jack (it may try to start a server);
        // without a GPU OpenGL refuses the software renderer and x11 draws.
        QStringLiteral("audio-fallback-to-null=yes"),
        QStringLiteral("vo=gpu,x11,null"),
#ifdef Q_OS_LINUX
        QStringLiteral("ao=pipewire,pulse,alsa"),
        // Probing Vulkan without a GPU (Xvfb) can hang in the driver.
        QStringLiteral("gpu-api=opengl"),
#endif
        QStringLiteral("audio-client-name=Velmora"),
    };
}

MediaPlayer* MpvPlayerFactory::create(QWidget* parent)
{
    return new MpvPlayer(
        parent, extraOptions_, [this](QWidget* window) { tellMissingPlayer(window); }, coreHook_);
}

} // namespace velmora
