// The speech of the review's media: "按语音调整" moving the marks onto it
// (all entries or the selected ones, as one undo step and one journal record,
// never into an overlap), disabled with its reason until the speech is
// known; and "此处有语音但无字幕" in the table, its tooltip, the filter and F8.
// The player is a fake; the decoder and the search for speech are the real
// ones, on a generated file of tones and silences.
#include "review/frmreview.h"
#include "review/problemfilter.h"
#include "review/reviewtablemodel.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/formtest.h"
#include "tests/support/media.h"
#include "waveform/waveformpanel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QUndoStack>

using namespace velmora;
using namespace velmora::test;

namespace {

// Where the voice of each stretch starts and stops, in ms. The third has no
// entry.
struct Voice {
    qint64 start;
    qint64 end;
};
constexpr Voice kVoices[] = {{1000, 2500}, {3300, 4500}, {6000, 7500}, {9000, 10200}};

const QStringList kTones{QStringLiteral("-f"),
                         QStringLiteral("lavfi"),
                         QStringLiteral("-i"),
                         QStringLiteral("aevalsrc=0.6*sin(2*PI*440*t)*(between(t\\,1\\,2.5)+between(t\\,3.3\\,4.5)+"
                                        "between(t\\,6\\,7.5)+between(t\\,9\\,10.2)):s=44100:d=12"),
                         QStringLiteral("-c:a"),
                         QStringLiteral("pcm_s16le")};

// Marks a little off the voices of the first, second and fourth stretch:
// starts late, ends early or late, all within the snap's windows.
const QByteArray kOff = "1\r\n00:00:01,300 --> 00:00:02,600\r\n第一句\r\n\r\n"
                        "2\r\n00:00:03,500 --> 00:00:04,400\r\n第二句\r\n\r\n"
                        "3\r\n00:00:09,200 --> 00:00:10,050\r\n第三句\r\n\r\n";
// Which voice each entry of kOff belongs to.
constexpr int kVoiceOf[] = {0, 1, 3};

// An edge lies within a 10 ms bin of the voice's.
constexpr qint64 kBinMs = 10;

bool near(qint64 ms, qint64 voice) { return qAbs(ms - voice) <= kBinMs; }

QString times(const SrtEntry& e) { return QStringLiteral("%1-%2").arg(e.startMs).arg(e.endMs); }

} // namespace

class TestReviewSpeech : public FormTest {
    Q_OBJECT

    QPointer<FrmReview> form;
    std::unique_ptr<MediaFolder> media;
    QString tones;

    QString dir() const { return env->folder.file(QStringLiteral("files")); }
    QString journal() const { return env->folder.file(QStringLiteral("review.journal")); }
    QString srt() const { return dir() + QStringLiteral("/film.srt"); }

    // The review of `bytes` as film.srt with the tones beside it as film.wav.
    FrmReview* open(const QByteArray& bytes, bool withMedia = true)
    {
        QDir().mkpath(dir());
        writeAll(srt(), bytes);
        if (withMedia && !QFile::copy(tones, dir() + QStringLiteral("/film.wav")))
            return nullptr;
        form = new FrmReview(env->services);
        if (!form->openFile(srt()))
            return nullptr;
        if (withMedia)
            form->chooseMedia();
        form->show();
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form))
            qWarning("the review form did not become active");
        return form;
    }
    bool speechFound()
    {
        QSignalSpy found(form->Waveform, &WaveformPanel::stretchesFound);
        return (form->Waveform->stretches() && !form->Waveform->isDecoding()) ||
               (found.wait(15000) && form->speechKnown());
    }
    QAction* adjust() const { return form->action(QStringLiteral("AdjustToSpeech")); }
    QString problemsShown(qsizetype row) const
    {
        return form->model->index(int(row), ReviewTableModel::ProblemsColumn).data().toString();
    }

private slots:
    void initTestCase()
    {
        media = std::make_unique<MediaFolder>();
        tones = media->ffmpeg(QStringLiteral("tones.wav"), kTones);
        QVERIFY2(!tones.isEmpty(), qPrintable(media->lastError()));
    }
    void init() { startFormTest(); }
    void cleanup()
    {
        if (form)
            form->discard();
        endFormTest();
    }

    // A button beside the other fixes and an item of 修正, with its tooltip;
    // disabled, saying why, until the media's speech is known.
    void disabledWithItsReasonUntilTheSpeechIsKnown()
    {
        QVERIFY(open(kOff, false));
        QPushButton* button = form->CmdAdjustToSpeech;
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("按语音调整"));
        QCOMPARE(button->accessibleName(), QStringLiteral("按语音调整"));
        QVERIFY(!button->isEnabled());
        QVERIFY2(button->toolTip().startsWith(adjust()->toolTip().section(QLatin1Char('\n'), 0, 0)),
                 qPrintable(button->toolTip()));
        QVERIFY2(button->toolTip().contains(QStringLiteral("请先打开音、视频文件")), qPrintable(button->toolTip()));
        QCOMPARE(button->accessibleDescription(), QStringLiteral("请先打开音、视频文件"));
        QMenu* fixes = nullptr;
        for (QAction* m : form->MenuBar->actions())
            if (m->text() == QStringLiteral("修正(&X)"))
                fixes = m->menu();
        QVERIFY(fixes);
        QVERIFY(fixes->actions().contains(adjust()));
        // In the tab chain after the fix before it.
        QWidget* next = form->CmdFixShort->nextInFocusChain();
        while (!(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        QCOMPARE(next, static_cast<QWidget*>(button));

        // The media comes: still off while its speech is looked for.
        QVERIFY(QFile::copy(tones, dir() + QStringLiteral("/film.wav")));
        form->openMedia(dir() + QStringLiteral("/film.wav"));
        QVERIFY(form->hasMedia());
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->accessibleDescription(), QStringLiteral("正在找出媒体中的语音，找出后即可使用"));
        QVERIFY(button->toolTip().contains(QStringLiteral("暂不可用：正在找出媒体中的语音")));
        // Asked anyway: nothing moves.
        QCOMPARE(form->adjustToSpeech(), qsizetype(0));
        QVERIFY(!form->document.isModified());

        QVERIFY(speechFound());
        QVERIFY(button->isEnabled());
        QVERIFY(adjust()->isEnabled());
        QCOMPARE(button->toolTip(), adjust()->toolTip());
        QVERIFY(!button->toolTip().contains(QStringLiteral("暂不可用")));
        QVERIFY(button->accessibleDescription().isEmpty());

        // A file whose sound cannot be read: it says so once the decoder gives up.
        const QString unreadable = media->file(QStringLiteral("text.wav"), "not a sound file\n");
        form->openMedia(unreadable);
        QVERIFY(!button->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(button->accessibleDescription(), QStringLiteral("无法读取媒体的声音，无法找出语音"),
                                  10000);
        QVERIFY(!button->isEnabled());
    }

    // With no rows chosen every entry's start and end go onto the voice: one
    // undo step, one journal record that replays to the same, the message.
    void adjustsEveryEntry()
    {
        QVERIFY(open(kOff));
        QVERIFY(speechFound());
        const std::vector<SrtEntry> before = form->document.document().entries;
        const int steps = form->document.undoStack()->count();
        form->CmdAdjustToSpeech->click();

        const std::vector<SrtEntry>& after = form->document.document().entries;
        for (int row = 0; row < 3; ++row) {
            const Voice& v = kVoices[kVoiceOf[row]];
            QVERIFY2(near(after[size_t(row)].startMs, v.start) && near(after[size_t(row)].endMs, v.end),
                     qPrintable(QStringLiteral("row %1: %2").arg(row).arg(times(after[size_t(row)]))));
            // What the table shows.
            QCOMPARE(form->model->index(row, ReviewTableModel::StartColumn).data().toString(),
                     formatSrtTime(after[size_t(row)].startMs));
        }
        // Three starts and three ends.
        QCOMPARE(form->LblStatus->text(), QStringLiteral("按语音调整：已修正6处"));
        QCOMPARE(form->document.undoStack()->count(), steps + 1);
        QCOMPARE(form->document.undoStack()->undoText(), QStringLiteral("按语音调整"));

        // One record after the journal's three header lines.
        const QList<QByteArray> lines = readAll(journal()).split('\n');
        QCOMPARE(lines.size(), 5);
        QVERIFY2(lines[3].startsWith("1 T 按语音调整 3 "), lines[3].constData());
        QVERIFY(lines[4].isEmpty());
        ReviewDocument replayed;
        QCOMPARE(replayed.open(srt()), SrtReadStatus::Ok);
        const ReplayResult r = replayed.replayJournal(journal());
        QVERIFY(r.ok);
        QCOMPARE(r.applied, qsizetype(1));
        QCOMPARE(replayed.document().entries, after);

        // One undo gives every mark back.
        form->CmdUndo->click();
        QCOMPARE(form->document.document().entries, before);
        QVERIFY(!form->document.isModified());
        form->CmdRedo->click();
        QCOMPARE(form->document.document().entries, after);

        // Again: already on the voice, nothing moves.
        form->CmdAdjustToSpeech->click();
        QCOMPARE(form->LblStatus->text(), QStringLiteral("按语音调整：已修正0处"));
        QCOMPARE(form->document.undoStack()->count(), steps + 1);
    }

    // Several rows selected: those alone; the others keep their marks.
    void adjustsTheSelectedEntries()
    {
        QVERIFY(open(kOff));
        QVERIFY(speechFound());
        const std::vector<SrtEntry> before = form->document.document().entries;
        form->selectRows({0, 2});
        QCOMPARE(form->selectedRows(), (std::vector<qsizetype>{0, 2}));
        adjust()->trigger();
        const std::vector<SrtEntry>& after = form->document.document().entries;
        QCOMPARE(times(after[1]), times(before[1]));
        for (int row : {0, 2}) {
            const Voice& v = kVoices[kVoiceOf[row]];
            QVERIFY2(near(after[size_t(row)].startMs, v.start) && near(after[size_t(row)].endMs, v.end),
                     qPrintable(times(after[size_t(row)])));
        }
        QCOMPARE(form->LblStatus->text(), QStringLiteral("按语音调整：已修正4处"));
        // The undo gives the two rows back, selected.
        form->CmdUndo->click();
        QCOMPARE(form->document.document().entries, before);
        QCOMPARE(form->selectedRows(), (std::vector<qsizetype>{0, 2}));
    }

    // A mark whose speech edge would bring it into an overlap, or closer to
    // its neighbour than the least gap, stays where it is.
    void movesIntoNoOverlap()
    {
        // 1 ends where 2's onset would come too close; 2's end would pass
        // the least gap before 3, which starts where there is no onset.
        const QByteArray bytes = "1\r\n00:00:00,500 --> 00:00:03,250\r\n一\r\n\r\n"
                                 "2\r\n00:00:03,600 --> 00:00:04,300\r\n二\r\n\r\n"
                                 "3\r\n00:00:04,450 --> 00:00:05,500\r\n三\r\n\r\n"
                                 "4\r\n00:00:09,200 --> 00:00:10,050\r\n四\r\n\r\n";
        QVERIFY(open(bytes));
        QVERIFY(speechFound());
        const std::vector<SrtEntry> before = form->document.document().entries;
        form->CmdAdjustToSpeech->click();
        const std::vector<SrtEntry>& after = form->document.document().entries;
        for (int row = 0; row < 3; ++row)
            QCOMPARE(times(after[size_t(row)]), times(before[size_t(row)]));
        QVERIFY2(near(after[3].startMs, 9000) && near(after[3].endMs, 10200), qPrintable(times(after[3])));
        QCOMPARE(form->LblStatus->text(), QStringLiteral("按语音调整：已修正2处"));
        for (int row = 0; row < 4; ++row)
            QVERIFY2(!problemsShown(row).contains(QStringLiteral("重叠")), qPrintable(problemsShown(row)));
    }

    // The voice with no entry is flagged on the entry after it once the
    // speech is known: in the 问题 column with where and the rule, among the
    // flagged rows, and reached with F8.
    void speechWithoutSubtitleIsAProblem()
    {
        QVERIFY(open(kOff));
        QVERIFY(problemsShown(2).isEmpty());
        QVERIFY(speechFound());
        QCOMPARE(problemsShown(2), QStringLiteral("此处有语音但无字幕"));
        QVERIFY(problemsShown(0).isEmpty());
        QVERIFY(problemsShown(1).isEmpty());
        const QString tip = form->model->index(2, ReviewTableModel::ProblemsColumn).data(Qt::ToolTipRole).toString();
        // Where the voice is, within a bin.
        const QRegularExpression where(QStringLiteral("此处有语音但无字幕（(\\S+)–(\\S+)）。规则："));
        const QRegularExpressionMatch m = where.match(tip);
        QVERIFY2(m.hasMatch(), qPrintable(tip));
        QVERIFY2(near(parseSrtTime(m.captured(1)), kVoices[2].start) &&
                     near(parseSrtTime(m.captured(2)), kVoices[2].end),
                 qPrintable(tip));
        QVERIFY(tip.endsWith(problemRule(ProblemKind::SpeechWithoutSubtitle, form->limits())));
        // The column's header names the rule too.
        QVERIFY(form->model->headerData(ReviewTableModel::ProblemsColumn, Qt::Horizontal, Qt::ToolTipRole)
                    .toString()
                    .contains(problemRule(ProblemKind::SpeechWithoutSubtitle, form->limits())));

        // F8 from the first row goes to it.
        form->selectRow(0);
        form->TblEntries->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
        QCOMPARE(form->selectedRow(), qsizetype(2));

        // Only the flagged rows: it, and the row worked on.
        form->selectRow(0);
        form->ChkProblemsOnly->click();
        QVERIFY(form->filter->problemsOnly());
        QStringList shown;
        for (int r = 0; r < form->filter->rowCount(); ++r)
            shown.append(form->filter->index(r, ReviewTableModel::NumberColumn).data().toString());
        QCOMPARE(shown, (QStringList{QStringLiteral("1"), QStringLiteral("3")}));

        // The second entry moved over that voice: the flag goes, and the
        // voice it left comes up on it instead, in the filter too.
        QVERIFY(form->document.setTimes(1, 6000, 7500));
        QVERIFY(problemsShown(2).isEmpty());
        QCOMPARE(problemsShown(1), QStringLiteral("此处有语音但无字幕"));
        shown.clear();
        for (int r = 0; r < form->filter->rowCount(); ++r)
            shown.append(form->filter->index(r, ReviewTableModel::NumberColumn).data().toString());
        QCOMPARE(shown, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        // Undone, it is as it was.
        form->document.undoStack()->undo();
        QVERIFY(problemsShown(1).isEmpty());
        QCOMPARE(problemsShown(2), QStringLiteral("此处有语音但无字幕"));
    }

    // The found stretches are drawn on the strip.
    void stripShowsTheStretches()
    {
        QVERIFY(open(kOff));
        QVERIFY(speechFound());
        const auto& shown = form->Waveform->strip()->speech();
        QCOMPARE(shown.size(), std::size(kVoices));
        for (size_t i = 0; i < shown.size(); ++i)
            QVERIFY2(near(qRound64(shown[i].first * 1000), kVoices[i].start) &&
                         near(qRound64(shown[i].second * 1000), kVoices[i].end),
                     qPrintable(QStringLiteral("%1-%2").arg(shown[i].first).arg(shown[i].second)));
    }
};

QTEST_MAIN(TestReviewSpeech)
#include "test_review_speech.moc"
