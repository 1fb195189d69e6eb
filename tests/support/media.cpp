#include "tests/support/media.h"

#include <QFile>
#include <QProcess>

namespace velmora::test {

MediaFolder::MediaFolder() { dir_.setAutoRemove(true); }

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

QString MediaFolder::ffmpeg(const QString& name, const QStringList& args)
{
    const QString out = dir_.filePath(name);
    QStringList all{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                    QStringLiteral("error"), QStringLiteral("-y")};
    all << args << out;
    return run(QStringLiteral("ffmpeg"), all) && QFile::exists(out) ? out : QString();
}

QString MediaFolder::file(const QString& name, const QByteArray& bytes)
{
    const QString out = dir_.filePath(name);
    QFile f(out);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        lastError_ = QStringLiteral("cannot write ") + out;
        return {};
    }
    return out;
}

} // namespace velmora::test
