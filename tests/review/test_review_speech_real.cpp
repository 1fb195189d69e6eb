// 按语音调整 for real: the review form with the program's libmpv player and
// decoder on Mandarin sentences spoken by espeak-ng. Entries marked a little
// late and a little short go onto the voice, checked against where each
// sentence was put in the file; the sentence with no entry is flagged on the
// last entry.
#include "review/frmreview.h"
#include "review/reviewtablemodel.h"
#include "tests/support/fakes.h"
#include "tests/support/media.h"
#include "tests/support/realenv.h"
#include "waveform/waveformpanel.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// How far an edge found on real speech may lie from the clip's: the voice's
// own soft onset and decay against the 10 ms levels.
constexpr qint64 kStartSlackMs = 60;
constexpr qint64 kEndSlackMs = 120;
// How far off the entries are marked: within the snap's windows.
constexpr qint64 kLateStartMs = 150;
constexpr qint64 kShortEndMs = 120;

} // namespace

class TestReviewSpeechReal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useCNumericLocale(); }

    void adjustMovesEntriesOntoTheSpeech()
    {
        MediaFolder media;
        const QStringList sentences{QStringLiteral("请把窗户关上。"), QStringLiteral("外面风很大。"),
                                    QStringLiteral("谢谢你的帮助。"), QStringLiteral("我们明天早上八点见。")};
        QList<MediaFolder::Spoken> truth;
        const QString talk = media.speech(sentences, {0.8, 1.0, 1.2, 1.2}, QStringLiteral("talk.wav"), &truth);
        QVERIFY2(!talk.isEmpty(), qPrintable(media.lastError()));
        QCOMPARE(truth.size(), sentences.size());

        // The first three sentences, each started late and ended early.
        QByteArray bytes;
        for (int i = 0; i < 3; ++i) {
            const qint64 start = qRound64(truth[i].start * 1000) + kLateStartMs;
            const qint64 end = qRound64(truth[i].end * 1000) - kShortEndMs;
            bytes += QByteArray::number(i + 1) + "\r\n" + formatSrtTime(start).toLatin1() + " --> " +
                     formatSrtTime(end).toLatin1() + "\r\n" + sentences[i].toUtf8() + "\r\n\r\n";
        }
        const QString srt = media.file(QStringLiteral("talk.srt"), bytes);

        FakeEnv env;
        RealPlayers players;
        Services services{players, env.dialogs, env.keys, env.folder, env.lastFolders, env.settings};
        QPointer<FrmReview> f = new FrmReview(services);
        QVERIFY(f->openFile(srt));
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QSignalSpy found(f->Waveform, &WaveformPanel::stretchesFound);
        f->chooseMedia(); // talk.wav beside it
        QVERIFY(f->hasMedia());
        QVERIFY(!f->CmdAdjustToSpeech->isEnabled());
        QVERIFY2(found.wait(30000), "the speech is found");
        QTRY_VERIFY_WITH_TIMEOUT(f->CmdAdjustToSpeech->isEnabled(), 5000);

        // The fourth sentence has no entry: flagged on the last one.
        const QModelIndex last = f->model->index(2, ReviewTableModel::ProblemsColumn);
        QCOMPARE(last.data().toString(), QStringLiteral("此处有语音但无字幕"));

        f->CmdAdjustToSpeech->click();
        QCOMPARE(f->LblStatus->text(), QStringLiteral("按语音调整：已修正6处"));
        for (int i = 0; i < 3; ++i) {
            const SrtEntry& e = f->document.entry(i);
            const qint64 voiceStart = qRound64(truth[i].start * 1000);
            const qint64 voiceEnd = qRound64(truth[i].end * 1000);
            const QString seen = QStringLiteral("sentence %1: %2 -> %3, voice %4 -> %5")
                                     .arg(i + 1)
                                     .arg(e.startMs)
                                     .arg(e.endMs)
                                     .arg(voiceStart)
                                     .arg(voiceEnd);
            qInfo().noquote() << seen;
            QVERIFY2(qAbs(e.startMs - voiceStart) <= kStartSlackMs, qPrintable(seen));
            QVERIFY2(qAbs(e.endMs - voiceEnd) <= kEndSlackMs, qPrintable(seen));
        }
        QCOMPARE(last.data().toString(), QStringLiteral("此处有语音但无字幕"));

        f->discard();
        flushDeletes();
    }
};

QTEST_MAIN(TestReviewSpeechReal)
#include "test_review_speech_real.moc"
