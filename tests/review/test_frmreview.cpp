// The review form with fakes: opening a file and its media, playing an entry
// with its lead-in, re-marking it with F9/F10, nudges, problems, undo and
// redo, saving, the unsaved-close question, and the main menu's way in with
// the recovery of a review that was never saved.
#include "app/frmmain.h"
#include "app/navigator.h"
#include "formats/srtreader.h"
#include "formats/workfiles.h"
#include "review/frmreview.h"
#include "review/problemfilter.h"
#include "review/reviewtablemodel.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/formtest.h"
#include "tests/support/srtcheck.h"
#include "window/texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolTip>

using namespace velmora;
using namespace velmora::test;

Q_DECLARE_METATYPE(velmora::MsgResult)
Q_DECLARE_METATYPE(velmora::ShiftScope)

namespace {

// Three entries, the second one too fast to read (10 characters in 1 s).
const QByteArray kThree = "1\r\n00:00:01,000 --> 00:00:03,000\r\n第一句\r\n\r\n"
                          "2\r\n00:00:04,000 --> 00:00:05,000\r\n这一句的字数太多了啊\r\n\r\n"
                          "3\r\n00:00:06,000 --> 00:00:08,000\r\n第三句\r\n\r\n";

// Five entries: the fourth too fast, the fifth too short.
const QByteArray kFive = "1\r\n00:00:01,000 --> 00:00:02,000\r\n第一句\r\n\r\n"
                         "2\r\n00:00:03,000 --> 00:00:04,000\r\n好的，明天见\r\n\r\n"
                         "3\r\n00:00:05,000 --> 00:00:06,000\r\n第三句\r\n\r\n"
                         "4\r\n00:00:07,000 --> 00:00:08,000\r\n第四句第四句第四句第四句\r\n\r\n"
                         "5\r\n00:00:09,000 --> 00:00:09,300\r\n第五句\r\n\r\n";

QString cell(FrmReview* f, int row, int column) { return f->model->data(f->model->index(row, column)).toString(); }

} // namespace

class TestFrmReview : public FormTest {
    Q_OBJECT

    QPointer<FrmReview> form;
    QString dir() const { return env->folder.file(QStringLiteral("files")); }
    FakePlayer* player() const { return env->lastPlayer(); }
    QString journal() const { return env->folder.file(QStringLiteral("review.journal")); }

    // A review of `bytes` as `name`, with a media file of the same base name beside it.
    FrmReview* open(const QByteArray& bytes = kThree, const QString& name = QStringLiteral("film.srt"),
                    bool media = true)
    {
        QDir().mkpath(dir());
        const QString srt = dir() + QLatin1Char('/') + name;
        writeAll(srt, bytes);
        if (media)
            writeAll(dir() + QStringLiteral("/film.mp4"), "not read by the fake player");
        form = new FrmReview(env->services);
        if (!form->openFile(srt))
            return nullptr;
        form->chooseMedia();
        form->show();
        form->activateWindow();
        // Shortcuts reach an active window only.
        if (!QTest::qWaitForWindowActive(form))
            qWarning("the review form did not become active");
        return form;
    }

    // The keys in `down` are held from now on, the others let go.
    void keys(QSet<int> down)
    {
        for (int vk : {kVkF9, kVkF10}) {
            if (!down.contains(vk))
                env->keys.release(vk);
            else
                env->keys.press(vk);
        }
    }

private slots:
    void init() { startFormTest(); }
    void cleanup()
    {
        if (form)
            form->discard();
        endFormTest();
    }

    void opensWithEveryEntryInTheTable()
    {
        FrmReview* f = open();
        QVERIFY(f);
        QCOMPARE(f->windowTitle(), QStringLiteral("校对字幕 - film.srt"));
        QStringList headers;
        for (int c = 0; c < f->model->columnCount(); ++c)
            headers << f->model->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"序号", "开始", "结束", "时长", "字数", "字/秒", "间隔", "文本", "问题"}));
        QCOMPARE(f->model->rowCount(), 3);
        QCOMPARE(cell(f, 0, ReviewTableModel::StartColumn), QStringLiteral("00:00:01,000"));
        QCOMPARE(cell(f, 1, ReviewTableModel::ProblemsColumn), QStringLiteral("每秒10.0字，超过9字"));
        QVERIFY(cell(f, 0, ReviewTableModel::ProblemsColumn).isEmpty());
        // The media beside it opened by itself, without a dialog.
        QCOMPARE(player()->url(), QDir(dir()).filePath(QStringLiteral("film.mp4")));
        QVERIFY(env->dialogs.calls.empty());
        QVERIFY(f->CmdPlay->isEnabled());
        // Every control has a name a person would say.
        for (QWidget* w : f->findChildren<QWidget*>())
            if ((qobject_cast<QPushButton*>(w) || qobject_cast<QCheckBox*>(w)) && w->isVisibleTo(f))
                QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        QCOMPARE(f->TblEntries->accessibleName(), QStringLiteral("字幕条目"));
    }

    void refusesWhatIsNoSrt_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("不是SRT字幕文件！");
        QTest::newRow("plain text") << QByteArray("hello\r\nworld\r\n") << QStringLiteral("不是SRT字幕文件！");
        QTest::newRow("binary") << QByteArray("\x00\x01\x02\xFF\xFE", 5) << QStringLiteral("不是SRT字幕文件！");
    }

    void refusesWhatIsNoSrt()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QVERIFY(!open(bytes));
        QCOMPARE(env->dialogs.messageTexts(), QStringList{message});
        QCOMPARE(env->dialogs.calls.back().icon, MsgIcon::Exclamation);
    }

    void unreadableBlocksAreCountedAndKept()
    {
        FrmReview* f = open("1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n2\r\nsoon\r\nb\r\n\r\n"
                            "3\r\n00:00:03,000 --> 00:00:04,000\r\nc\r\n\r\n");
        QVERIFY(f);
        f->reportUnreadable();
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("有1处无法识别，已在表中标出")});
        QCOMPARE(f->model->rowCount(), 3);
        QVERIFY(cell(f, 1, ReviewTableModel::ProblemsColumn).contains(QStringLiteral("无法识别的时间")));
    }

    // Without media beside it the usual dialog asks; a cancel leaves a table
    // without a player, where editing and saving still work.
    void withoutMediaTheTableStillWorks()
    {
        env->dialogs.answerOpen(QString());
        FrmReview* f = open(kThree, QStringLiteral("film.srt"), false);
        QVERIFY(f);
        QCOMPARE(env->dialogs.calls.front().title, QStringLiteral("打开音、视频文件"));
        QVERIFY(!f->CmdPlay->isEnabled());
        QVERIFY(!f->ChkWaveform->isEnabled());
        f->selectRow(0);
        f->CmdEndLater->click();
        QCOMPARE(f->document.entry(0).endMs, qint64(3100));
        f->CmdSave->click();
        QVERIFY(readAll(dir() + QStringLiteral("/film.srt")).contains("00:00:01,000 --> 00:00:03,100"));
    }

    // 播放本条 plays from a second before the start to a second after the
    // end, and stops there; 循环 goes round instead.
    void playsTheEntryWithItsLeadIn()
    {
        FrmReview* f = open();
        f->selectRow(1);
        player()->calls.clear();
        f->CmdPlay->click();
        QCOMPARE(player()->calls, (QStringList{QStringLiteral("seek:3"), QStringLiteral("play")}));
        QCOMPARE(f->playedRow(), qsizetype(1));
        player()->position = 4.5;
        f->playbackTick();
        QVERIFY(player()->playing);
        QVERIFY(f->model->data(f->model->index(1, 0), ReviewTableModel::PlayingRole).toBool());
        // Shown in bold while it plays.
        QVERIFY(f->model->data(f->model->index(1, ReviewTableModel::TextColumn), Qt::FontRole).value<QFont>().bold());
        QVERIFY(!f->model->data(f->model->index(0, ReviewTableModel::TextColumn), Qt::FontRole).value<QFont>().bold());
        player()->position = 6.0;
        f->playbackTick();
        QVERIFY(!player()->playing);

        f->ChkLoop->setChecked(true);
        f->CmdPlay->click();
        player()->position = 6.05;
        player()->calls.clear();
        f->playbackTick();
        QVERIFY(player()->playing);
        QCOMPARE(player()->calls, QStringList{QStringLiteral("seek:3")});
    }

    // While the entry plays, F9 sets its start and F10 its end at the
    // player's position; F10 moves on to the next entry. A press marks once.
    // A re-mark takes the media's time at the key-down, however late the
    // key-down reaches the form.
    void remarksAtTheKeysOwnTime()
    {
        FrmReview* f = open();
        f->selectRow(0);
        f->CmdPlay->click();
        const qint64 base = steadyNowMs();
        player()->timeline = [base](qint64 at) { return 1.0 + double(at - base) / 1000; };
        player()->position = 1.5;
        env->keys.press(kVkF9, base + 234);
        QCOMPARE(f->document.entry(0).startMs, qint64(1234));
        env->keys.press(kVkF10, base + 1750);
        QCOMPARE(f->document.entry(0).endMs, qint64(2750));
    }

    void remarksWhilePlaying()
    {
        FrmReview* f = open();
        f->selectRow(0);
        f->CmdPlay->click();
        player()->position = 1.234;
        keys({kVkF9});
        player()->position = 1.5;
        keys({kVkF9}); // still held: no second mark
        QCOMPARE(f->document.entry(0).startMs, qint64(1234));
        keys({});
        player()->position = 2.75;
        keys({kVkF10});
        QCOMPARE(f->document.entry(0).endMs, qint64(2750));
        QCOMPARE(f->selectedRow(), qsizetype(1));
        QCOMPARE(f->playedRow(), qsizetype(1));
        keys({});
        // One undo step each, and undo goes back to where the user was.
        QCOMPARE(f->document.undoStack()->count(), 2);
        f->CmdUndo->click();
        QCOMPARE(f->document.entry(0).endMs, qint64(3000));
        QCOMPARE(f->selectedRow(), qsizetype(0));
        f->CmdRedo->click();
        QCOMPARE(f->document.entry(0).endMs, qint64(2750));
        QCOMPARE(f->selectedRow(), qsizetype(1));
    }

    void remarkRefusals_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("at");
        QTest::addColumn<bool>("playing");
        QTest::newRow("start after the end") << kVkF9 << 3.5 << true;
        QTest::newRow("start at the end") << kVkF9 << 3.0 << true;
        QTest::newRow("end before the start") << kVkF10 << 0.5 << true;
        QTest::newRow("not playing") << kVkF9 << 1.5 << false;
    }

    void remarkRefusals()
    {
        QFETCH(int, key);
        QFETCH(double, at);
        QFETCH(bool, playing);
        FrmReview* f = open();
        f->selectRow(0);
        if (playing)
            f->CmdPlay->click();
        player()->position = at;
        keys({key});
        QCOMPARE(f->document.entry(0).startMs, qint64(1000));
        QCOMPARE(f->document.entry(0).endMs, qint64(3000));
        QCOMPARE(f->document.undoStack()->count(), 0);
        QCOMPARE(f->selectedRow(), qsizetype(0));
    }

    void nudgesMoveTheSelectedEntry()
    {
        FrmReview* f = open();
        f->selectRow(2);
        f->CmdStartEarlier->click();
        f->CmdStartEarlier->click();
        f->CmdEndLater->click();
        QCOMPARE(f->document.entry(2).startMs, qint64(5800));
        QCOMPARE(f->document.entry(2).endMs, qint64(8100));
        QCOMPARE(cell(f, 2, ReviewTableModel::StartColumn), QStringLiteral("00:00:05,800"));
        // Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo.
        QTest::keyClick(f, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f->document.entry(2).endMs, qint64(8000));
        QTest::keyClick(f, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(f->document.entry(2).endMs, qint64(8100));
        QTest::keyClick(f, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(f, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f->document.entry(2).endMs, qint64(8100));
    }

    // F8 goes to the next flagged entry and plays it; Shift+F8 back.
    void nextProblemSelectsAndPlays()
    {
        FrmReview* f = open();
        f->selectRow(0);
        QTest::keyClick(f, Qt::Key_F8);
        QCOMPARE(f->selectedRow(), qsizetype(1));
        QVERIFY(player()->playing);
        QTest::keyClick(f, Qt::Key_F8); // the only one: round again to it
        QCOMPARE(f->selectedRow(), qsizetype(1));
        f->selectRow(2);
        QTest::keyClick(f, Qt::Key_F8, Qt::ShiftModifier);
        QCOMPARE(f->selectedRow(), qsizetype(1));
    }

    // The shortest gap is two frames of the media's own rate; 24 a second
    // for sound alone.
    void gapsCountTheMediasFrames_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<QString>("problem");
        QTest::newRow("sound only") << 0.0 << QStringLiteral("间隔0.040秒，少于0.083秒");
        QTest::newRow("25 frames a second") << 25.0 << QStringLiteral("间隔0.040秒，少于0.080秒");
        QTest::newRow("60 frames a second") << 60.0 << QString();
    }

    void gapsCountTheMediasFrames()
    {
        QFETCH(double, fps);
        QFETCH(QString, problem);
        FrmReview* f = open("1\r\n00:00:01,000 --> 00:00:02,960\r\n第一句\r\n\r\n"
                            "2\r\n00:00:03,000 --> 00:00:05,000\r\n第二句\r\n\r\n");
        player()->fps = fps;
        f->playbackTick();
        QCOMPARE(cell(f, 0, ReviewTableModel::ProblemsColumn), problem);
    }

    // A time typed into its cell is stored; one that does not read is not.
    void typedTimesAndTexts()
    {
        FrmReview* f = open();
        QVERIFY(f->model->setData(f->model->index(0, ReviewTableModel::EndColumn), QStringLiteral("00:00:03,500")));
        QCOMPARE(f->document.entry(0).endMs, qint64(3500));
        QVERIFY(!f->model->setData(f->model->index(0, ReviewTableModel::EndColumn), QStringLiteral("3 and a half")));
        QCOMPARE(f->document.entry(0).endMs, qint64(3500));
        QVERIFY(f->model->setData(f->model->index(2, ReviewTableModel::TextColumn), QStringLiteral("两行\n第二行")));
        QCOMPARE(f->document.entry(2).text, QStringLiteral("两行\n第二行"));
        QCOMPARE(f->windowTitle(), QStringLiteral("校对字幕 - film.srt *"));
    }

    // Saving writes the file in place with the change and the file's own
    // numbers (an edit needs no new ones); the journal goes, and so does the
    // title's mark.
    void saveWritesInPlace()
    {
        const QByteArray odd = QByteArray(kThree).replace("2\r\n00:00:04", "7\r\n00:00:04");
        FrmReview* f = open(odd);
        f->selectRow(0);
        f->CmdEndLater->click();
        QVERIFY(QFile::exists(journal()));
        f->CmdSave->click();
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("保存成功！")});
        const QByteArray saved = readAll(dir() + QStringLiteral("/film.srt"));
        QCOMPARE(saved, QByteArray(odd).replace("00:00:03,000\r\n第一句", "00:00:03,100\r\n第一句"));
        QVERIFY(!QFile::exists(journal()));
        QCOMPARE(f->windowTitle(), QStringLiteral("校对字幕 - film.srt"));
        // Remembered for the next review.
        QCOMPARE(env->settings.value(kLastSrtKey).toString(),
                 QFileInfo(dir() + QStringLiteral("/film.srt")).absoluteFilePath());
    }

    void saveFailureKeepsTheChanges()
    {
        FrmReview* f = open();
        f->selectRow(0);
        f->CmdEndLater->click();
        const QString srt = dir() + QStringLiteral("/film.srt");
        QVERIFY(QFile::remove(srt));
        QVERIFY(QDir().mkdir(srt)); // a folder where the file was: the write fails
        f->CmdSave->click();
        QCOMPARE(env->dialogs.messageTexts(), QStringList{QStringLiteral("磁盘写入错误!")});
        QVERIFY(f->document.isModified());
        QVERIFY(QFile::exists(journal()));
    }

    // Each fix is one click, one undo step, and says how many it changed;
    // with several rows selected it works on those alone.
    void fixesWorkOnAllOrTheSelectedRows()
    {
        FrmReview* f = open("1\r\n00:00:01,000 --> 00:00:01,300\r\n一\r\n\r\n"
                            "2\r\n00:00:03,000 --> 00:00:03,300\r\n二\r\n\r\n"
                            "3\r\n00:00:05,000 --> 00:00:05,300\r\n三\r\n\r\n"
                            "4\r\n00:00:07,000 --> 00:00:07,300\r\n四\r\n\r\n");
        QVERIFY(f);
        QCOMPARE(f->CmdFixShort->text(), QStringLiteral("最短时长"));
        f->selectRows({1, 3});
        QCOMPARE(f->selectedRows(), (std::vector<qsizetype>{1, 3}));
        f->CmdFixShort->click();
        QCOMPARE(f->LblStatus->text(), QStringLiteral("最短时长：已修正2处"));
        QCOMPARE(f->document.entry(0).endMs, qint64(1300));
        QCOMPARE(f->document.entry(1).endMs, qint64(3833));
        QCOMPARE(f->document.entry(2).endMs, qint64(5300));
        QCOMPARE(f->document.entry(3).endMs, qint64(7833));
        QCOMPARE(f->document.undoStack()->count(), 1);
        QCOMPARE(cell(f, 1, ReviewTableModel::ProblemsColumn), QString());

        // One row selected: all of them.
        f->selectRow(0);
        f->CmdFixShort->click();
        QCOMPARE(f->LblStatus->text(), QStringLiteral("最短时长：已修正2处"));
        QCOMPARE(f->document.entry(0).endMs, qint64(1833));
        QCOMPARE(f->document.entry(2).endMs, qint64(5833));
        QCOMPARE(f->document.undoStack()->count(), 2);

        // Nothing left to fix: said, and no step.
        f->CmdFixShort->click();
        QCOMPARE(f->LblStatus->text(), QStringLiteral("最短时长：已修正0处"));
        QCOMPARE(f->document.undoStack()->count(), 2);

        // Each undone in one step, with the rows it worked on selected again.
        f->selectRow(2);
        f->CmdUndo->click();
        QCOMPARE(f->document.entry(0).endMs, qint64(1300));
        QCOMPARE(f->document.entry(1).endMs, qint64(3833));
        QCOMPARE(f->selectedRows(), (std::vector<qsizetype>{0}));
        f->CmdUndo->click();
        QCOMPARE(f->document.entry(1).endMs, qint64(3300));
        QVERIFY(!f->document.isModified());
        QCOMPARE(f->selectedRows(), (std::vector<qsizetype>{1, 3}));
        QCOMPARE(f->TblEntries->selectionModel()->selectedRows().size(), 2);
        f->selectRow(0);
        f->CmdRedo->click();
        QCOMPARE(f->document.entry(1).endMs, qint64(3833));
        QCOMPARE(f->selectedRows(), (std::vector<qsizetype>{1, 3}));
    }

    void eachFixButtonDoesItsFix()
    {
        FrmReview* f = open("1\r\n00:00:01,000 --> 00:00:02,000\r\n一二三四五六七八九十\r\n\r\n"
                            "2\r\n00:00:04,000 --> 00:00:05,600\r\n二\r\n\r\n"
                            "3\r\n00:00:05,500 --> 00:00:06,700\r\n三\r\n\r\n"
                            "4\r\n00:00:07,000 --> 00:00:08,000\r\n四\r\n\r\n");
        QVERIFY(f);
        f->CmdFixFast->click();
        QCOMPARE(f->LblStatus->text(), QStringLiteral("延长过快字幕：已修正1处"));
        QCOMPARE(f->document.entry(0).endMs, qint64(2112));
        f->CmdFixOverlaps->click();
        QCOMPARE(f->LblStatus->text(), QStringLiteral("消除重叠：已修正1处"));
        QCOMPARE(f->document.entry(1).endMs, qint64(5417));
        f->CmdFixGaps->click();
        QCOMPARE(f->LblStatus->text(), QStringLiteral("合并短间隔：已修正1处"));
        QCOMPARE(f->document.entry(1).endMs, qint64(5417)); // 83 ms already
        QCOMPARE(f->document.entry(2).endMs, qint64(6917));
        QCOMPARE(f->document.undoStack()->count(), 3);
        QCOMPARE(f->document.undoStack()->undoText(), QStringLiteral("合并短间隔"));
    }

    // 拆分, 合并, 插入, 删除: each one step, undone and redone with its selection.
    void splitMergeInsertDelete_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::newRow("split") << QStringLiteral("拆分");
        QTest::newRow("merge") << QStringLiteral("合并");
        QTest::newRow("insert") << QStringLiteral("插入");
        QTest::newRow("delete") << QStringLiteral("删除");
    }

    void splitMergeInsertDelete()
    {
        QFETCH(QString, tool);
        FrmReview* f = open(kFive);
        QVERIFY(f);
        const std::vector<SrtEntry> original = f->document.document().entries;
        f->selectRow(1, ReviewTableModel::StartColumn);
        QPushButton* button = tool == QStringLiteral("拆分")   ? f->CmdSplit
                              : tool == QStringLiteral("合并") ? f->CmdMerge
                              : tool == QStringLiteral("插入") ? f->CmdInsert
                                                               : f->CmdDelete;
        QCOMPARE(button->text(), tool);
        QVERIFY(button->isEnabled());
        button->click();
        // 插入 opens the new entry's text cell: left as it is.
        if (auto* editor = f->TblEntries->viewport()->findChild<QPlainTextEdit*>())
            QTest::keyClick(editor, Qt::Key_Escape);
        const std::vector<SrtEntry> changed = f->document.document().entries;
        QCOMPARE(f->document.undoStack()->count(), 1);
        QCOMPARE(f->document.undoStack()->undoText(), tool);
        const qsizetype selectedAfter = f->selectedRow();
        if (tool == QStringLiteral("拆分")) {
            QCOMPARE(changed.size(), size_t(6));
            // Not playing inside it: in the middle (3.5 s), the text at its comma.
            QCOMPARE(changed[1].startMs, qint64(3000));
            QCOMPARE(changed[1].endMs, qint64(3417));
            QCOMPARE(changed[1].text, QStringLiteral("好的，"));
            QCOMPARE(changed[2].startMs, qint64(3500));
            QCOMPARE(changed[2].endMs, qint64(4000));
            QCOMPARE(changed[2].text, QStringLiteral("明天见"));
            QCOMPARE(selectedAfter, qsizetype(2));
            QCOMPARE(cell(f, 5, ReviewTableModel::NumberColumn), QStringLiteral("6"));
        } else if (tool == QStringLiteral("合并")) {
            QCOMPARE(changed.size(), size_t(4));
            QCOMPARE(changed[1].startMs, qint64(3000));
            QCOMPARE(changed[1].endMs, qint64(6000));
            QCOMPARE(changed[1].text, QStringLiteral("好的，明天见\n第三句"));
            QCOMPARE(selectedAfter, qsizetype(1));
        } else if (tool == QStringLiteral("插入")) {
            QCOMPARE(changed.size(), size_t(6));
            // In the free gap, a minimum gap from either side.
            QCOMPARE(changed[2].startMs, qint64(4083));
            QCOMPARE(changed[2].endMs, qint64(4917));
            QVERIFY(changed[2].text.isEmpty());
            QCOMPARE(selectedAfter, qsizetype(2));
            QCOMPARE(f->TblEntries->currentIndex().column(), int(ReviewTableModel::TextColumn));
        } else {
            QCOMPARE(changed.size(), size_t(4));
            QCOMPARE(changed[1], original[2]);
            QCOMPARE(selectedAfter, qsizetype(1));
        }
        f->CmdUndo->click();
        QCOMPARE(f->document.document().entries, original);
        QCOMPARE(f->selectedRow(), qsizetype(1));
        QVERIFY(!f->document.isModified());
        f->CmdRedo->click();
        QCOMPARE(f->document.document().entries, changed);
        QCOMPARE(f->selectedRow(), selectedAfter);
        // The journal has it as one record.
        QCOMPARE(readAll(journal()).count('\n') - 3, 3);
    }

    // The text splits where the cursor was left in the text cell, the time
    // at the play position when it lies inside the entry.
    void splitAtTheCursorAndThePlayPosition()
    {
        FrmReview* f = open(kFive);
        QVERIFY(f);
        f->selectRow(3, ReviewTableModel::TextColumn);
        const QModelIndex cellIndex = f->TblEntries->currentIndex();
        f->TblEntries->edit(cellIndex);
        auto* editor = f->TblEntries->viewport()->findChild<QPlainTextEdit*>();
        QVERIFY(editor);
        QTextCursor c = editor->textCursor();
        c.setPosition(1);
        editor->setTextCursor(c);
        QTest::keyClick(editor, Qt::Key_Escape);
        player()->position = 7.25;
        f->CmdSplit->click();
        QCOMPARE(f->document.entry(3).text, QStringLiteral("第"));
        QCOMPARE(f->document.entry(3).endMs, qint64(7167));
        QCOMPARE(f->document.entry(4).text, QStringLiteral("四句第四句第四句第四句"));
        QCOMPARE(f->document.entry(4).startMs, qint64(7250));
    }

    void deleteSeveralSelectedRows()
    {
        FrmReview* f = open(kFive);
        QVERIFY(f);
        f->selectRows({0, 2, 4});
        QVERIFY(f->CmdDelete->isEnabled());
        f->CmdDelete->click();
        QCOMPARE(f->document.count(), qsizetype(2));
        QCOMPARE(f->document.entry(0).text, QStringLiteral("好的，明天见"));
        QCOMPARE(f->document.entry(1).text, QStringLiteral("第四句第四句第四句第四句"));
        QCOMPARE(f->LblStatus->text(), QStringLiteral("已删除3条"));
        QCOMPARE(f->document.undoStack()->count(), 1);
        // The Delete key does it too.
        f->selectRow(0);
        f->TblEntries->setFocus();
        QTest::keyClick(f->TblEntries, Qt::Key_Delete);
        QCOMPARE(f->document.count(), qsizetype(1));
        f->CmdUndo->click();
        f->CmdUndo->click();
        QCOMPARE(f->document.count(), qsizetype(5));
    }

    // "只看有问题的" filters the same model: the flagged rows alone, edits
    // through it reach the document, and the row being fixed stays until
    // another is chosen.
    void problemsOnlyFilter()
    {
        FrmReview* f = open(kFive);
        QVERIFY(f);
        QCOMPARE(f->TblEntries->model()->rowCount(), 5);
        f->ChkProblemsOnly->click();
        QVERIFY(f->filter->problemsOnly());
        // Rows 3 (too fast) and 4 (too short) are flagged; row 0, selected, stays too.
        QCOMPARE(f->TblEntries->model()->rowCount(), 3);
        f->selectRow(3);
        QCOMPARE(f->TblEntries->model()->rowCount(), 2);
        QCOMPARE(f->selectedRow(), qsizetype(3));
        // An edit in the filtered view: the text shortened, the flag gone, the row still shown.
        const QModelIndex text = f->TblEntries->model()->index(0, ReviewTableModel::TextColumn);
        QVERIFY(f->TblEntries->model()->setData(text, QStringLiteral("第四")));
        QCOMPARE(f->document.entry(3).text, QStringLiteral("第四"));
        QCOMPARE(f->TblEntries->model()->rowCount(), 2);
        // F8 goes on to the next flagged one; the fixed one goes.
        QTest::keyClick(f, Qt::Key_F8);
        QCOMPARE(f->selectedRow(), qsizetype(4));
        QTRY_COMPARE(f->TblEntries->model()->rowCount(), 1);
        // A fix from the filtered view.
        f->CmdFixShort->click();
        QCOMPARE(f->document.entry(4).endMs, qint64(9833));
        f->ChkProblemsOnly->click();
        QCOMPARE(f->TblEntries->model()->rowCount(), 5);
        QCOMPARE(f->selectedRow(), qsizetype(4));
    }

    void locateSelectsTheEntryUnderThePlayPosition()
    {
        FrmReview* f = open(kFive);
        QVERIFY(f);
        QCOMPARE(f->CmdLocate->text(), QStringLiteral("定位到当前"));
        player()->position = 5.5;
        f->CmdLocate->click();
        QCOMPARE(f->selectedRow(), qsizetype(2));
        // In a gap: the next entry to come.
        player()->position = 6.5;
        f->CmdLocate->click();
        QCOMPARE(f->selectedRow(), qsizetype(3));
        // Past the end: the last.
        player()->position = 60;
        f->CmdLocate->click();
        QCOMPARE(f->selectedRow(), qsizetype(4));
    }

    // 整体平移: all, the selected ones, or from the selected one on; one step;
    // a time before zero refuses the whole shift and says why.
    void shiftScopes_data()
    {
        QTest::addColumn<ShiftScope>("scope");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QList<qint64>>("starts");
        QTest::newRow("all later") << ShiftScope::All << qint64(1250) << QList<qint64>{2250, 4250, 6250, 8250, 10250};
        QTest::newRow("all earlier") << ShiftScope::All << qint64(-500) << QList<qint64>{500, 2500, 4500, 6500, 8500};
        QTest::newRow("selected") << ShiftScope::Selected << qint64(-500)
                                  << QList<qint64>{1000, 2500, 5000, 6500, 9000};
        QTest::newRow("from the selected on")
            << ShiftScope::FromSelected << qint64(-500) << QList<qint64>{1000, 2500, 4500, 6500, 8500};
    }

    void shiftScopes()
    {
        QFETCH(ShiftScope, scope);
        QFETCH(qint64, offset);
        QFETCH(QList<qint64>, starts);
        FrmReview* f = open(kFive);
        QVERIFY(f);
        f->selectRows({1, 3});
        QVERIFY(f->shiftBy(offset, scope));
        QList<qint64> got;
        for (qsizetype r = 0; r < f->document.count(); ++r) {
            got << f->document.entry(r).startMs;
            QVERIFY(f->document.entry(r).endMs > f->document.entry(r).startMs);
        }
        QCOMPARE(got, starts);
        QCOMPARE(f->document.undoStack()->count(), 1);
        QCOMPARE(f->document.undoStack()->undoText(), QStringLiteral("整体平移"));
        f->CmdUndo->click();
        QCOMPARE(f->document.entry(0).startMs, qint64(1000));
        QCOMPARE(f->document.entry(4).startMs, qint64(9000));
    }

    void shiftBeforeZeroIsRefused()
    {
        FrmReview* f = open(kFive);
        QVERIFY(f);
        QVERIFY(!f->shiftBy(-1500, ShiftScope::All));
        QCOMPARE(env->dialogs.messageTexts(),
                 QStringList{QStringLiteral("平移 -1.500 秒后，第1条的时间将早于0（早0.500秒），未作平移！")});
        QCOMPARE(f->document.undoStack()->count(), 0);
        QCOMPARE(f->document.entry(1).startMs, qint64(3000));
        // From the third one on it fits (onto the second one's end, asked).
        f->selectRow(2);
        env->dialogs.answerMessage(MsgResult::Yes);
        QVERIFY(f->shiftBy(-1500, ShiftScope::FromSelected));
        QCOMPARE(f->document.entry(2).startMs, qint64(3500));
    }

    // A shift that makes entries overlap says how many first; 否 leaves
    // everything as it was.
    void shiftThatMakesOverlapsAsks_data()
    {
        QTest::addColumn<ShiftScope>("scope");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<MsgResult>("answer");
        QTest::addColumn<QString>("question"); // empty: none asked
        QTest::addColumn<qint64>("thirdStart"); // afterwards
        // The third, fourth and fifth 1 s apart from 5 s on; the second ends at 4 s.
        QTest::newRow("no overlap, no question")
            << ShiftScope::FromSelected << qint64(-900) << MsgResult::Yes << QString() << qint64(4100);
        QTest::newRow("one, going on") << ShiftScope::FromSelected << qint64(-1500) << MsgResult::Yes
                                       << QStringLiteral("平移后将新增1处重叠，是否继续？") << qint64(3500);
        QTest::newRow("one, cancelled") << ShiftScope::FromSelected << qint64(-1500) << MsgResult::No
                                        << QStringLiteral("平移后将新增1处重叠，是否继续？") << qint64(5000);
        // The third alone moved over the fourth and fifth.
        QTest::newRow("two, cancelled") << ShiftScope::Selected << qint64(3500) << MsgResult::No
                                        << QStringLiteral("平移后将新增2处重叠，是否继续？") << qint64(5000);
    }

    void shiftThatMakesOverlapsAsks()
    {
        QFETCH(ShiftScope, scope);
        QFETCH(qint64, offset);
        QFETCH(MsgResult, answer);
        QFETCH(QString, question);
        QFETCH(qint64, thirdStart);
        FrmReview* f = open(kFive);
        QVERIFY(f);
        f->selectRow(2);
        if (!question.isEmpty())
            env->dialogs.answerMessage(answer);
        QCOMPARE(f->shiftBy(offset, scope), thirdStart != 5000);
        QCOMPARE(env->dialogs.messageTexts(), question.isEmpty() ? QStringList() : QStringList{question});
        if (!question.isEmpty()) {
            QCOMPARE(env->dialogs.calls.back().icon, MsgIcon::Question);
            QCOMPARE(env->dialogs.calls.back().buttons, MsgButtons::YesNo);
        }
        QCOMPARE(f->document.entry(2).startMs, thirdStart);
        QCOMPARE(f->document.undoStack()->count(), thirdStart != 5000 ? 1 : 0);
        // What was made is flagged on both sides.
        if (thirdStart == 3500) {
            QCOMPARE(cell(f, 1, ReviewTableModel::ProblemsColumn), QStringLiteral("与第3条重叠"));
            QVERIFY(cell(f, 2, ReviewTableModel::ProblemsColumn).startsWith(QStringLiteral("与第2条重叠")));
        }
    }

    // A text too long for its cell, cut with "…", shows whole as the cell's
    // tooltip; the problems cell and each header show the rules.
    void tooltipsShowWhatTheCellsCannot()
    {
        FrmReview* f = open("1\r\n00:00:01,000 --> 00:00:02,000\r\n第一句\r\n\r\n"
                            "2\r\n00:00:03,000 --> 00:00:07,000\r\n"
                            "这一句话很长很长，长得在这一格里放不下，只好截断\r\n\r\n");
        QVERIFY(f);
        QTableView* table = f->TblEntries;
        table->setColumnWidth(ReviewTableModel::TextColumn, 80);
        auto tipAt = [&](int row, int column) -> QString {
            // A tooltip goes a moment after it is told to.
            QToolTip::hideText();
            if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000))
                return QStringLiteral("(the last tooltip stayed)");
            const QModelIndex index = f->filter->viewIndex(row, column);
            table->scrollTo(index);
            const QRect rect = table->visualRect(index);
            if (rect.isEmpty())
                return QStringLiteral("(not shown)");
            QHelpEvent help(QEvent::ToolTip, rect.center(), table->viewport()->mapToGlobal(rect.center()));
            QApplication::sendEvent(table->viewport(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(tipAt(1, ReviewTableModel::TextColumn),
                 QStringLiteral("这一句话很长很长，长得在这一格里放不下，只好截断"));
        QCOMPARE(tipAt(0, ReviewTableModel::TextColumn), QString()); // "第一句" fits
        table->setColumnWidth(ReviewTableModel::TextColumn, 1000);
        QCOMPARE(tipAt(1, ReviewTableModel::TextColumn), QString());

        // 24 characters on one line.
        const QString rules = tipAt(1, ReviewTableModel::ProblemsColumn);
        QVERIFY2(rules.startsWith(QStringLiteral("单行24字，超过16字。规则：每行不超过16字")), qPrintable(rules));
        QVERIFY2(rules.contains(QStringLiteral("maxCharsPerLine")), qPrintable(rules));
        QCOMPARE(tipAt(0, ReviewTableModel::ProblemsColumn), QString());

        const QString speed =
            f->model->headerData(ReviewTableModel::SpeedColumn, Qt::Horizontal, Qt::ToolTipRole).toString();
        QVERIFY2(speed.contains(QStringLiteral("每秒不超过9字")) && speed.contains(QStringLiteral("maxCharsPerSecond")),
                 qPrintable(speed));
        for (int c = 0; c < ReviewTableModel::ColumnCount; ++c)
            QVERIFY(!f->model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty());
        // The children's standard: its own figure.
        f->CboLimits->setCurrentIndex(1);
        QVERIFY(f->model->headerData(ReviewTableModel::SpeedColumn, Qt::Horizontal, Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("每秒不超过7字")));
    }

    // The dialog takes the offset as people type it; one that does not read
    // keeps it open with a reason.
    void shiftDialogTakesTypedOffsets()
    {
        FrmReview* f = open(kFive);
        QVERIFY(f);
        f->selectRow(3);
        QString error;
        QTimer::singleShot(0, f, [&] {
            auto* d = f->findChild<ShiftDialog*>();
            QVERIFY(d);
            QCOMPARE(d->windowTitle(), QStringLiteral("整体平移"));
            d->TxtOffset->setText(QStringLiteral("1 second"));
            d->accept();
            error = d->LblError->text();
            QVERIFY(d->isVisible());
            d->TxtOffset->setText(QStringLiteral("00:00:01,250"));
            d->OptFromSelected->setChecked(true);
            d->accept();
        });
        f->CmdShift->click();
        QVERIFY(error.contains(QStringLiteral("格式不对")));
        QCOMPARE(f->document.entry(2).startMs, qint64(5000));
        QCOMPARE(f->document.entry(3).startMs, qint64(8250));
        QCOMPARE(f->document.entry(4).startMs, qint64(10250));
        QCOMPARE(f->LblStatus->text(), QStringLiteral("整体平移 +1.250 秒：已平移2条"));
        // Cancelled: nothing.
        QTimer::singleShot(0, f, [&] { f->findChild<ShiftDialog*>()->reject(); });
        f->CmdShift->click();
        QCOMPARE(f->document.undoStack()->count(), 1);
    }

    // 以当前位置对齐: one point shifts everything, a second one stretches
    // around the first; each is shown and asked about first.
    void alignOneThenTwoPoints()
    {
        FrmReview* f = open(kFive);
        QVERIFY(f);
        f->selectRow(1);
        player()->position = 4.25;
        env->dialogs.answerMessage(MsgResult::Yes);
        QVERIFY(f->alignToPlayPosition());
        QCOMPARE(env->dialogs.messageTexts().last(),
                 QStringLiteral("以第2条为准（00:00:03,000 → 00:00:04,250），全部字幕平移 +1.250 秒。是否继续？"));
        QCOMPARE(f->document.entry(0).startMs, qint64(2250));
        QCOMPARE(f->document.entry(4).startMs, qint64(10250));

        // A later entry that should start at 11 s instead of 10.25: every
        // time stretched by 6750/6000 around the first point (4.25 s).
        f->selectRow(4);
        player()->position = 11.0;
        env->dialogs.answerMessage(MsgResult::Yes);
        QVERIFY(f->alignToPlayPosition());
        QVERIFY2(env->dialogs.messageTexts().last().contains(QStringLiteral("系数 1.125000")),
                 qPrintable(env->dialogs.messageTexts().last()));
        QCOMPARE(f->document.entry(1).startMs, qint64(4250));
        QCOMPARE(f->document.entry(4).startMs, qint64(11000));
        QCOMPARE(f->document.entry(0).startMs, qint64(2000)); // 4250 - 2250 * 1.125
        QCOMPARE(f->document.entry(0).endMs, qint64(3125));
        QCOMPARE(f->document.undoStack()->count(), 2);

        // Declined: nothing changes.
        f->selectRow(2);
        player()->position = 20.0;
        env->dialogs.answerMessage(MsgResult::No);
        QVERIFY(!f->alignToPlayPosition());
        QCOMPARE(f->document.undoStack()->count(), 2);
        // Undone, the first point no longer holds: the next press is a shift again.
        f->CmdUndo->click();
        f->CmdUndo->click();
        f->selectRow(0);
        player()->position = 0.5;
        env->dialogs.answerMessage(MsgResult::Yes);
        QVERIFY(f->alignToPlayPosition());
        QVERIFY(env->dialogs.messageTexts().last().contains(QStringLiteral("平移 -0.500 秒")));
    }

    void alignBeforeZeroIsRefused()
    {
        FrmReview* f = open(kFive);
        QVERIFY(f);
        f->selectRow(2);
        player()->position = 3.5; // 1.5 s earlier: the first entry would start at -0.5 s
        QVERIFY(!f->alignToPlayPosition());
        QCOMPARE(env->dialogs.messageTexts(),
                 QStringList{QStringLiteral("这样对齐后，第1条的时间将早于0，未作修改！")});
        QCOMPARE(f->document.undoStack()->count(), 0);
    }

    // 显示字幕: what 保存 would write, as UTF-8 in the data folder, handed to
    // the player; after a change it is written and read again within 100 ms;
    // switched off, the player hides it.
    void subtitlesOverTheVideo()
    {
        FrmReview* f = open();
        QVERIFY(f);
        QVERIFY(f->ChkSubtitles->isChecked());
        const QString path = env->folder.file(QStringLiteral("review-subtitles.srt"));
        QCOMPARE(f->subtitlePath(), path);
        QVERIFY(player()->calls.contains(QStringLiteral("subtitles:") + path));
        QVERIFY(player()->subtitlesVisible);
        QByteArray shown = readAll(path);
        QVERIFY(shown.startsWith("\xEF\xBB\xBF"
                                 "1\n00:00:01,000 --> 00:00:03,000\n第一句\n"));
        QCOMPARE(parseSrt(shown).document.entries, f->document.document().entries);

        player()->calls.clear();
        f->document.setText(1, QStringLiteral("改过的一句"));
        // Written at most 100 ms after the first change: a later change in
        // that time does not put it off.
        QVERIFY(f->Timer_Subtitles->isActive());
        QVERIFY(f->Timer_Subtitles->isSingleShot());
        QVERIFY(f->Timer_Subtitles->interval() <= 100);
        const int left = f->Timer_Subtitles->remainingTime();
        QTest::qWait(10);
        f->document.setEnd(0, 2500); // two changes, one write
        QVERIFY(f->Timer_Subtitles->remainingTime() < left);
        QTRY_VERIFY_WITH_TIMEOUT(player()->calls.contains(QStringLiteral("subtitles-reload")), 1000);
        QCOMPARE(player()->calls.count(QStringLiteral("subtitles-reload")), 1);
        shown = readAll(path);
        QVERIFY(shown.contains("改过的一句"));
        QCOMPARE(parseSrt(shown).document.entries, f->document.document().entries);

        f->ChkSubtitles->click();
        QVERIFY(!player()->subtitlesVisible);
        QCOMPARE(env->settings.value(QStringLiteral("review/showSubtitles")).toBool(), false);
        // Hidden: changes wait until they are shown again.
        player()->calls.clear();
        f->document.setText(2, QStringLiteral("隐藏时改的"));
        QTest::qWait(150);
        QVERIFY(!player()->calls.contains(QStringLiteral("subtitles-reload")));
        f->ChkSubtitles->click();
        QVERIFY(player()->subtitlesVisible);
        QVERIFY(readAll(path).contains("隐藏时改的"));
        QVERIFY(player()->calls.contains(QStringLiteral("subtitles-reload")));

        // What 保存 writes is what was shown.
        env->dialogs.answerMessage(MsgResult::Ok);
        f->CmdSave->click();
        QCOMPARE(parseSrt(readAll(dir() + QStringLiteral("/film.srt"))).document.entries,
                 parseSrt(readAll(path)).document.entries);
    }

    // Reaction time: the re-marked starts, measured against the old ones;
    // from ten on, with the median late by more than 60 ms and the spread
    // no wider than that, the offer comes once the playing stops, once.
    void reactionTimeOffer_data()
    {
        QTest::addColumn<int>("remarks");
        QTest::addColumn<bool>("offered");
        QTest::newRow("nine re-marks: none") << 9 << false;
        QTest::newRow("ten re-marks: the median") << 10 << true;
    }

    void reactionTimeOffer()
    {
        QFETCH(int, remarks);
        QFETCH(bool, offered);
        QByteArray srt;
        for (int i = 0; i < 14; ++i)
            srt += QByteArray::number(i + 1) + "\r\n" + formatSrtTime(i * 3000 + 1000).toLatin1() + " --> " +
                   formatSrtTime(i * 3000 + 2500).toLatin1() + "\r\n第" + QByteArray::number(i + 1) + "句\r\n\r\n";
        FrmReview* f = open(srt);
        QVERIFY(f);
        // Each start heard 0.2 to 0.26 s earlier than it was marked.
        const int late[] = {230, 200, 260, 240, 220, 230, 250, 210, 230, 235};
        for (int i = 0; i < remarks; ++i) {
            f->selectRow(i);
            f->CmdPlay->click();
            player()->position = (f->document.entry(i).startMs - late[i]) / 1000.0;
            keys({kVkF9});
            keys({});
        }
        QCOMPARE(f->remarkDifferences().size(), size_t(remarks));
        // Nothing is asked while it plays.
        f->playbackTick();
        QVERIFY(env->dialogs.messageTexts().isEmpty());
        player()->playing = false;
        if (offered)
            env->dialogs.answerMessage(MsgResult::Yes);
        f->playbackTick();
        if (!offered) {
            QVERIFY(env->dialogs.messageTexts().isEmpty());
            return;
        }
        QCOMPARE(env->dialogs.messageTexts(),
                 QStringList{QStringLiteral("您的起始标记平均晚了 0.23 秒，是否把所有未重新标记的起点提前？")});
        // The four entries not re-marked start 0.23 s earlier; the others stay.
        for (int i = 0; i < 14; ++i) {
            const qint64 was = i * 3000 + 1000;
            QCOMPARE(f->document.entry(i).startMs, i < 10 ? was - late[i] : was - 230);
        }
        QCOMPARE(f->document.undoStack()->undoText(), QStringLiteral("起点提前"));
        // Once per file: more re-marks ask nothing again.
        f->selectRow(10);
        f->CmdPlay->click();
        player()->position = 30.5;
        keys({kVkF9});
        keys({});
        player()->playing = false;
        f->playbackTick();
        QCOMPARE(env->dialogs.messageTexts().size(), 1);
    }

    // 保存 saves and leaves (a save that fails stays), 不保存 leaves, 取消
    // stays, as does Enter.
    void unsavedCloseAsks_data()
    {
        QTest::addColumn<MsgResult>("answer");
        QTest::addColumn<bool>("saveFails");
        QTest::newRow("取消 keeps the form") << MsgResult::Cancel << false;
        QTest::newRow("不保存 gives the changes up") << MsgResult::Discard << false;
        QTest::newRow("保存 saves, then leaves") << MsgResult::Save << false;
        QTest::newRow("保存 that fails stays") << MsgResult::Save << true;
    }

    void unsavedCloseAsks()
    {
        QFETCH(MsgResult, answer);
        QFETCH(bool, saveFails);
        FrmReview* f = open();
        QSignalSpy menu(f, &FrmReview::mainMenuRequested);
        f->selectRow(0);
        f->CmdEndLater->click();
        const QString srt = dir() + QStringLiteral("/film.srt");
        if (saveFails) {
            QVERIFY(QFile::remove(srt));
            QVERIFY(QDir().mkdir(srt)); // a folder where the file was: the write fails
        }
        env->dialogs.answerMessage(answer);
        const bool closed = f->close();
        const bool leaves = answer == MsgResult::Discard || (answer == MsgResult::Save && !saveFails);
        QCOMPARE(env->dialogs.messageTexts().value(0), QStringLiteral("校对结果尚未保存，确定要放弃吗？"));
        QCOMPARE(env->dialogs.calls.front().buttons, MsgButtons::SaveDiscardCancel);
        QCOMPARE(env->dialogs.calls.front().defaultButton, MsgDefault::Cancel);
        QCOMPARE(closed, leaves);
        QCOMPARE(menu.count(), leaves ? 1 : 0);
        if (answer == MsgResult::Save)
            QCOMPARE(env->dialogs.messageTexts().value(1), saveFails ? kDiskWriteError : kSaveDone);
        if (answer == MsgResult::Save && !saveFails)
            QVERIFY(readAll(srt).contains("00:00:01,000 --> 00:00:03,100"));
        if (answer == MsgResult::Discard)
            QCOMPARE(readAll(srt), kThree);
        // Left, there is nothing to recover at the next start.
        QCOMPARE(QFile::exists(journal()), !leaves);
        flushDeletes();
    }
};

// The main menu's way in, and a review recovered after the program died.
class TestReviewNavigation : public FormTest {
    Q_OBJECT

private slots:
    void init() { startFormTest(); }
    void cleanup() { endFormTest(); }

    void menuButtonOpensTheChosenFile()
    {
        QDir().mkpath(env->folder.file(QStringLiteral("f")));
        const QString srt = env->folder.file(QStringLiteral("f/talk.srt"));
        writeAll(srt, kThree);
        writeAll(env->folder.file(QStringLiteral("f/talk.wav")), "x");
        env->settings.setValue(kLastSrtKey, srt);
        Navigator nav(env->services);
        nav.onQuit = [] {};
        nav.start();
        QPushButton* b = nav.mainMenu()->CmdReview;
        QCOMPARE(b->text(), QStringLiteral("校对已有的SRT字幕文件"));
        QCOMPARE(b->geometry().size(), nav.mainMenu()->CmdLoad->geometry().size());
        QVERIFY(b->geometry().top() > nav.mainMenu()->CmdLoad->geometry().bottom());
        QVERIFY(b->geometry().bottom() < nav.mainMenu()->CmdAbout->geometry().top());

        env->dialogs.answerOpen(srt);
        b->click();
        const DialogCall& asked = env->dialogs.calls.front();
        QCOMPARE(asked.title, QStringLiteral("打开SRT字幕文件"));
        QCOMPARE(asked.filter, QStringLiteral("所有字幕文件 (*.srt *.vtt *.lrc)|*.srt;*.vtt;*.lrc|"
                                              "SRT字幕文件 (*.srt)|*.srt|WebVTT字幕文件 (*.vtt)|*.vtt|"
                                              "LRC歌词文件 (*.lrc)|*.lrc|所有文件 (*)|*"));
        QCOMPARE(asked.startFolder, QFileInfo(srt).absolutePath());
        QCOMPARE(asked.proposedName, QStringLiteral("talk.srt"));
        auto* review = qobject_cast<FrmReview*>(nav.current());
        QVERIFY(review);
        QVERIFY(!nav.mainMenu()->isVisible());
        QCOMPARE(env->lastPlayer()->url(),
                 QFileInfo(env->folder.file(QStringLiteral("f/talk.wav"))).absoluteFilePath());
        review->discard();
    }

    void recoveryQuestion_data()
    {
        QTest::addColumn<MsgResult>("restore");
        QTest::addColumn<MsgResult>("giveUp"); // to the second question, after 否
        QTest::newRow("restored") << MsgResult::Yes << MsgResult::Ok;
        QTest::newRow("given up") << MsgResult::No << MsgResult::Yes;
        QTest::newRow("kept for later") << MsgResult::No << MsgResult::No;
    }

    void recoveryQuestion()
    {
        QFETCH(MsgResult, restore);
        QFETCH(MsgResult, giveUp);
        QDir().mkpath(env->folder.file(QStringLiteral("f")));
        const QString srt = env->folder.file(QStringLiteral("f/talk.srt"));
        writeAll(srt, kThree);
        writeAll(env->folder.file(QStringLiteral("f/talk.wav")), "x");
        const QString journal = env->folder.file(QStringLiteral("review.journal"));
        {
            // A review whose program died after two changes.
            FrmReview* f = new FrmReview(env->services);
            QVERIFY(f->openFile(srt));
            f->selectRow(1);
            f->CmdEndLater->click();
            f->CmdStartEarlier->click();
            f->discard();
            flushDeletes();
        }
        QVERIFY(QFile::exists(journal));

        env->dialogs.answerMessage(restore);
        if (giveUp != MsgResult::Ok)
            env->dialogs.answerMessage(giveUp);
        Navigator nav(env->services);
        nav.onQuit = [] {};
        nav.start();
        QTest::qWait(20);
        QCOMPARE(env->dialogs.messageTexts().value(0), QStringLiteral("上次的校对尚未保存，是否恢复？"));
        auto* review = qobject_cast<FrmReview*>(nav.current());
        if (restore == MsgResult::Yes) {
            QVERIFY(review);
            QCOMPARE(review->document.entry(1).startMs, qint64(3900));
            QCOMPARE(review->document.entry(1).endMs, qint64(5100));
            QVERIFY(review->document.isModified());
            // The source is untouched until saved.
            QCOMPARE(readAll(srt), kThree);
            review->discard();
            return;
        }
        QVERIFY(!review);
        QCOMPARE(env->dialogs.messageTexts().value(1), QStringLiteral("确定要放弃这些修改吗？"));
        QCOMPARE(env->dialogs.calls.back().defaultButton, MsgDefault::No);
        QCOMPARE(QFile::exists(journal), giveUp == MsgResult::No);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestFrmReview t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestReviewNavigation t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "test_frmreview.moc"
