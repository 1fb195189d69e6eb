// The whole program in real windows, dictating by proposals: three Mandarin
// sentences spoken by espeak-ng with pauses between them, "自动分句" turned
// on, the media played, each sentence typed and completed, the result saved
// as an SRT file whose times are checked against where the sentences were
// put into the media. The player is the real libmpv one, without a sound
// device; the decoder module lies beside the program as when installed.
#include "formats/textfile.h"
#include "tests/support/driver.h"
#include "tests/support/files.h"
#include "tests/support/media.h"
#include "tests/support/realenv.h"
#include "tests/support/srtcheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// A proposal's start lies this close to the voice's onset, and its end this
// far before and after the voice's end at most.
constexpr qint64 kStartSlackMs = 100;
constexpr qint64 kEndEarlyMs = 200;
constexpr qint64 kEndLateMs = 600;

} // namespace

class TestAutoSplitReal : public QObject {
    Q_OBJECT

    std::unique_ptr<RealProgram> prog;
    QTemporaryDir config;

    QString srtTmp() const { return prog->file(QStringLiteral("srt.tmp")); }

private slots:
    void init()
    {
        // The switch is remembered in a configuration of the test's own.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        prog = std::make_unique<RealProgram>(QStringLiteral(VELMORA_EXE));
        QVERIFY(prog->isValid());
        const QString module =
            QFileInfo(QStringLiteral(VELMORA_EXE)).dir().filePath(QStringLiteral("libvelmora_decoder.so"));
        QVERIFY2(QFile::copy(module, prog->file(QStringLiteral("libvelmora_decoder.so"))), qPrintable(module));
    }

    void cleanup() { prog.reset(); }

    void proposedSentencesTypedAndSaved()
    {
        MediaFolder media;
        const QStringList sentences{QStringLiteral("请把窗户关上。"), QStringLiteral("外面风很大。"),
                                    QStringLiteral("谢谢你的帮助。")};
        QList<MediaFolder::Spoken> truth;
        const QString talk = media.speech(sentences, {0.8, 1.0, 1.2}, QStringLiteral("talk.wav"), &truth);
        QVERIFY2(!talk.isEmpty(), qPrintable(media.lastError()));
        QCOMPARE(truth.size(), sentences.size());
        const QString result = media.filePath(QStringLiteral("talk.srt"));
        const QStringList texts{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};

        const QPoint play(centreOf(120, 840, 0, 0).x() + 12, centreOf(0, 840 + 4095, 0, 0).y() - 12);
        const QPoint lyric = centreOf(4440, 2040, 5175, 2415);
        const QPoint lyricOk = centreOf(8160, 4560, 1455, 615);

        QVERIFY(prog->start());
        QString menu = prog->findWindow(QStringLiteral("Velmora 1.4"));
        QVERIFY2(!menu.isEmpty(), "the main menu appears");
        QVERIFY(prog->click(menu, centreOf(480, 2640, 5055, 615))); // 我没有字幕文本…
        const QString step1 = prog->findWindow(QStringLiteral("SRT字幕边听边做 - Step 1"));
        QVERIFY2(!step1.isEmpty(), "step 1 appears");
        QVERIFY(prog->click(step1, centreOf(360, 600, 3015, 375))); // TxtFile
        QVERIFY(prog->type(talk));
        QVERIFY(prog->click(step1, centreOf(2040, 2460, 975, 375))); // 下一步
        const QString step2 = prog->findWindow(QStringLiteral("SRT字幕边听边做 - Step 2"));
        QVERIFY2(!step2.isEmpty(), "step 2 appears");

        QVERIFY(prog->click(step2, centreOf(3255, 5010, 1170, 300))); // 自动分句
        const QString ini = QDir(config.path()).filePath(QStringLiteral("Velmora/Velmora.ini"));
        QTRY_VERIFY2_WITH_TIMEOUT(readAll(ini).contains("autoSplit=true"), qPrintable(ini), 5000);
        QVERIFY(prog->click(step2, play));

        for (int i = 0; i < texts.size(); ++i) {
            // The sentence loops while it is typed.
            QTest::qWait(1500);
            QVERIFY(prog->click(step2, lyric));
            QVERIFY(prog->type(texts[i]));
            QVERIFY(prog->click(step2, lyricOk));
            const QByteArray typed = texts[i].toLatin1() + "\r\n\r\n";
            QTRY_VERIFY_WITH_TIMEOUT(readAll(srtTmp()).endsWith(typed), 5000);
        }
        QVERIFY2(prog->answer(QStringLiteral("Velmora")), "已到达最后一段语音 is confirmed");

        QVERIFY(prog->click(step2, centreOf(8040, 5400, 1575, 735))); // 全部制作完成 进入下一步
        QVERIFY2(prog->answer(QStringLiteral("Velmora")), "the question is answered Yes");
        const QString step3 = prog->findWindow(QStringLiteral("SRT字幕边听边做 - Step 3"));
        QVERIFY2(!step3.isEmpty(), "step 3 appears");
        QVERIFY(prog->click(step3, centreOf(240, 1080, 3855, 375))); // TxtFile
        QVERIFY(prog->type(result));
        QVERIFY(prog->click(step3, centreOf(3360, 2280, 735, 375))); // 完成
        QVERIFY2(prog->answer(QStringLiteral("Velmora")), "保存成功！ is confirmed");
        menu = prog->findWindow(QStringLiteral("Velmora 1.4"));
        QVERIFY2(!menu.isEmpty(), "the main menu comes back");

        const QByteArray bytes = readAll(result);
        QCOMPARE(srtProblems(bytes, SrtOrder::InOrder), QStringList());
        const std::optional<QStringList> lines = readTextLines(result);
        QVERIFY(lines);
        QCOMPARE(lines->size(), texts.size() * 4);
        for (int i = 0; i < texts.size(); ++i) {
            const QStringList times = lines->at(i * 4 + 1).split(QStringLiteral(" --> "));
            QCOMPARE(times.size(), 2);
            const qint64 start = srtTimeMs(times[0]);
            const qint64 end = srtTimeMs(times[1]);
            const qint64 voiceStart = qRound64(truth[i].start * 1000);
            const qint64 voiceEnd = qRound64(truth[i].end * 1000);
            const QString seen = QStringLiteral("sentence %1: %2 -> %3, voice %4 -> %5")
                                     .arg(i + 1)
                                     .arg(start)
                                     .arg(end)
                                     .arg(voiceStart)
                                     .arg(voiceEnd);
            qInfo().noquote() << seen;
            QCOMPARE(lines->at(i * 4 + 2), texts[i]);
            QVERIFY2(qAbs(start - voiceStart) <= kStartSlackMs, qPrintable(seen));
            QVERIFY2(end >= voiceEnd - kEndEarlyMs && end <= voiceEnd + kEndLateMs, qPrintable(seen));
        }

        QVERIFY(prog->click(menu, centreOf(1920, 5280, 1095, 615))); // 退出
        QVERIFY(prog->process().waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(TestAutoSplitReal)
#include "test_autosplit_real.moc"
