#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace velmora::test {

// Media files generated for one test, in a temporary folder that is removed
// with the object. The generators need sox and ffmpeg (both installed by the
// project's setup); each returns the absolute path of the new file, or an
// empty string when the tool failed (see lastError()).
//
//   MediaFolder media;
//   const QString wav = media.tone();          // 10 s, 440 Hz
//   const QString mkv = media.video(4);         // 4 s testsrc + sine
//   const QString bad = media.file("notmedia.mp4", "just text\n");
class MediaFolder {
public:
    MediaFolder();

    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

    // A mono 44.1 kHz 16-bit WAV sine tone (sox).
    QString tone(double seconds = 10, const QString& name = QStringLiteral("tone.wav"));
    // A 320x240 25 fps video with a sine sound track (ffmpeg lavfi testsrc and
    // sine; Matroska with ffmpeg's mpeg4 video and PCM audio, quick to make).
    QString video(double seconds = 4, const QString& name = QStringLiteral("video.mkv"));
    // A file made by `ffmpeg <args> <name>` (quiet, overwriting), e.g. from
    // lavfi sources or from another file of this folder.
    QString ffmpeg(const QString& name, const QStringList& args);
    // Mandarin sentences spoken by espeak-ng (voice `voice`), each cut to its
    // voice and preceded by the pause of the same index, then a second of
    // silence; 16 kHz mono WAV. `truth` receives each sentence's start and
    // end in seconds, from the clips' lengths alone.
    struct Spoken {
        double start = 0;
        double end = 0;
    };
    QString speech(const QStringList& sentences, const QList<double>& pauses, const QString& name, QList<Spoken>* truth,
                   const QString& voice = QStringLiteral("cmn+f3"));
    // Any file with the given bytes (e.g. a text file with a media extension).
    QString file(const QString& name, const QByteArray& bytes);

    QString lastError() const { return lastError_; }

private:
    bool run(const QString& program, const QStringList& args);

    QTemporaryDir dir_;
    QString lastError_;
};

} // namespace velmora::test
