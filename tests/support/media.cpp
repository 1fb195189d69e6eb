/*
 * Makes media fixtures in a temporary folder that is removed with the object, by running sox,
 * ffmpeg and espeak-ng as child processes. Each maker returns the path of the file it wrote, or an
 * empty string on failure; lastError_ holds the message when a tool fails or a write fails. speech
 * also reports when each sentence is heard, worked out from the sample counts of the clips it
 * joins.
 */
#include "tests/support/media.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace velmora::test {

MediaFolder::MediaFolder() { dir_.setAutoRemove(true); }

// The channels are merged so that the error text includes stderr; the tool gets 10 s to start and
// 60 s to finish. A timeout, a crash or a nonzero exit counts as failure, and only the last 2000
// bytes of output are kept.
bool MediaFolder::run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        lastError_ = program + QStringLiteral(": cannot start");
        return false;
    }
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        lastError_ = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll().right(2000));
        return false;
    }
    return true;
}

// Null input gives 44.1 kHz, mono, 16-bit, a 440 Hz sine at 0.3 volume for `seconds`; the
// existence check catches a tool that exits 0 without writing anything.
QString MediaFolder::tone(double seconds, const QString& name)
{
    const QString out = dir_.filePath(name);
    const QStringList args{
        QStringLiteral("-n"),    QStringLiteral("-r"),     QStringLiteral("44100"), QStringLiteral("-c"),
        QStringLiteral("1"),     QStringLiteral("-b"),     QStringLiteral("16"),    out,
        QStringLiteral("synth"), QString::number(seconds), QStringLiteral("sine"),  QStringLiteral("440"),
        QStringLiteral("vol"),   QStringLiteral("0.3")};
    return run(QStringLiteral("sox"), args) && QFile::exists(out) ? out : QString();
}

// Two generated inputs of equal length, a 320x240, 25 fps test pattern and a 440 Hz tone, are
// encoded as mpeg4 video with 16-bit PCM audio; -shortest ends the file with the shorter stream.
QString MediaFolder::video(double seconds, const QString& name)
{
    const QString out = dir_.filePath(name);
    const QString d = QString::number(seconds);
    const QStringList args{QStringLiteral("-nostdin"),
                           QStringLiteral("-hide_banner"),
                           QStringLiteral("-loglevel"),
                           QStringLiteral("error"),
                           QStringLiteral("-y"),
                           QStringLiteral("-f"),
                           QStringLiteral("lavfi"),
                           QStringLiteral("-i"),
                           QStringLiteral("testsrc=size=320x240:rate=25:duration=") + d,
                           QStringLiteral("-f"),
                           QStringLiteral("lavfi"),
                           QStringLiteral("-i"),
                           QStringLiteral("sine=frequency=440:sample_rate=44100:duration=") + d,
                           QStringLiteral("-c:v"),
                           QStringLiteral("mpeg4"),
                           QStringLiteral("-q:v"),
                           QStringLiteral("5"),
                           QStringLiteral("-c:a"),
                           QStringLiteral("pcm_s16le"),
                           QStringLiteral("-shortest"),
                           out};
    return run(QStringLiteral("ffmpeg"), args) && QFile::exists(out) ? out : QString();
}

// The caller's args go between the common quiet and overwrite flags and the output path, so they
// must name the inputs and codecs themselves.
QString MediaFolder::ffmpeg(const QString& name, const QStringList& args)
{
    const QString out = dir_.filePath(name);
    QStringList all{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                    QStringLiteral("error"), QStringLiteral("-y")};
    all << args << out;
    return run(QStringLiteral("ffmpeg"), all) && QFile::exists(out) ? out : QString();
}

QString MediaFolder::speech(const QStringList& sentences, const QList<double>& pauses, const QString& name,
                            QList<Spoken>* truth, const QString& voice)
{
    constexpr int kRate = 16000;
    QStringList parts;
    QList<Spoken> found;
    double t = 0;
    for (qsizetype i = 0; i < sentences.size(); ++i) {
        const QString raw = dir_.filePath(QStringLiteral("raw%1.wav").arg(i));
        const QString clip = dir_.filePath(QStringLiteral("clip%1.wav").arg(i));
        const QString pause = dir_.filePath(QStringLiteral("pause%1.wav").arg(i));
        // Sentences beyond the end of `pauses` get half a second before them.
        const double before = pauses.value(i, 0.5);
        // Slower and higher than espeak-ng's own default; the voice's own
        // silences at both ends are cut, so the clip is the voice alone.
        if (!run(QStringLiteral("espeak-ng"),
                 {QStringLiteral("-v"), voice, QStringLiteral("-s"), QStringLiteral("160"), QStringLiteral("-p"),
                  QStringLiteral("60"), QStringLiteral("-w"), raw, sentences[i]}) ||
            !run(QStringLiteral("sox"),
                 {raw, QStringLiteral("-r"), QString::number(kRate), QStringLiteral("-c"), QStringLiteral("1"),
                  QStringLiteral("-b"), QStringLiteral("16"), clip, QStringLiteral("silence"), QStringLiteral("1"),
                  QStringLiteral("0.005"), QStringLiteral("0.5%"), QStringLiteral("reverse"), QStringLiteral("silence"),
                  QStringLiteral("1"), QStringLiteral("0.005"), QStringLiteral("0.5%"), QStringLiteral("reverse")}) ||
            !run(QStringLiteral("sox"),
                 {QStringLiteral("-n"), QStringLiteral("-r"), QString::number(kRate), QStringLiteral("-c"),
                  QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), pause, QStringLiteral("trim"),
                  QStringLiteral("0"), QString::number(before)}))
            return {};
        // 16-bit mono: the length is the data after the 44-byte header that
        // sox writes for a plain PCM file.
        const qint64 samples = (QFileInfo(clip).size() - 44) / 2;
        const qint64 pauseSamples = (QFileInfo(pause).size() - 44) / 2;
        // Both durations come from the written files rather than the requested seconds, so the
        // reported spans match the samples sox actually produced.
        t += double(pauseSamples) / kRate;
        const double length = double(samples) / kRate;
        found.append({t, t + length});
        t += length;
        parts << pause << clip;
    }
    const QString tail = dir_.filePath(QStringLiteral("tail.wav"));
    const QString out = dir_.filePath(name);
    // Given several inputs before the output, sox joins them end to end in that order.
    if (!run(QStringLiteral("sox"),
             {QStringLiteral("-n"), QStringLiteral("-r"), QString::number(kRate), QStringLiteral("-c"),
              QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), tail, QStringLiteral("trim"),
              QStringLiteral("0"), QStringLiteral("1")}) ||
        !run(QStringLiteral("sox"), parts + QStringList{tail, out}))
        return {};
    // `truth` is set only when every step succeeded; a failure returns early and leaves it
    // untouched.
    if (truth)
        *truth = found;
    return out;
}

QString MediaFolder::file(const QString& name, const QByteArray& bytes)
{
    const QString out = dir_.filePath(name);
    QFile f(out);
    // A failed open or a short write sets lastError_ and gives an empty path.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        lastError_ = QStringLiteral("cannot write ") + out;
        return {};
    }
    return out;
}

} // namespace velmora::test
