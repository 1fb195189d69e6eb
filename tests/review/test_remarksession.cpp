// The re-mark session on its own: a document, the fake player and the fake
// keys, and a table that only records what it is told. Playing an entry with
// its lead-in, looping, following the playback, F9/F10 at the key's own
// time, the refusals, the nudges and the reaction-time offer.
#include "platform/modal.h"
#include "review/remarksession.h"
#include "review/reviewdocument.h"
#include "review/reviewtablemodel.h"
#include "review/reviewview.h"
#include "tests/support/fakes.h"
#include "tests/support/formtest.h"
#include "tests/support/reviewfixture.h"

#include <QApplication>
#include <QTest>
#include <memory>
#include <optional>

using namespace velmora;
using namespace velmora::test;

namespace {

// Three entries with gaps between them.
const QByteArray kThree = "1\r\n00:00:01,000 --> 00:00:03,000\r\n第一句\r\n\r\n"
                          "2\r\n00:00:04,000 --> 00:00:05,000\r\n第二句\r\n\r\n"
                          "3\r\n00:00:06,000 --> 00:00:08,000\r\n第三句\r\n\r\n";

// Fourteen entries 3 s apart, 1.5 s long.
QByteArray fourteen()
{
    QByteArray srt;
    for (int i = 0; i < 14; ++i)
        srt += QByteArray::number(i + 1) + "\r\n" + formatSrtTime(i * 3000 + 1000).toLatin1() + " --> " +
               formatSrtTime(i * 3000 + 2500).toLatin1() + "\r\n第" + QByteArray::number(i + 1) + "句\r\n\r\n";
    return srt;
}

// A table that keeps a selected row and writes down what it is asked to show.
class RecordingView final : public ReviewView {
public:
    qsizetype row = -1;
    int column = 0;
    bool media = true;
    QStringList statuses;
    QList<qsizetype> shownRows;

    qsizetype selectedRow() const override { return row; }
    std::vector<qsizetype> selectedRows() const override
    {
        return row < 0 ? std::vector<qsizetype>{} : std::vector<qsizetype>{row};
    }
    int currentColumn() const override { return column; }
    void selectRow(qsizetype r, int c) override
    {
        row = r;
        if (c >= 0)
            column = c;
    }
    void editCell(qsizetype, int) override {}
    void showRow(qsizetype r) override { shownRows << r; }
    int textCursor(qsizetype, const QString&) const override { return -1; }
    void forgetTextCursor() override {}
    void showStatus(const QString& text) override { statuses << text; }
    bool hasMedia() const override { return media; }
    ReviewLimits limits() const override { return ReviewLimits{}; }
};

} // namespace

class TestRemarkSession : public FormTest {
    Q_OBJECT

    std::unique_ptr<ReviewFixture> files;
    std::unique_ptr<QWidget> form;
    std::unique_ptr<ReviewDocument> document;
    std::unique_ptr<ReviewTableModel> model;
    RecordingView view;
    FakePlayer* player = nullptr;
    RemarkSession* session = nullptr;

    // A session over `bytes` with a loaded media, listening to the fake keys.
    void start(const QByteArray& bytes = kThree)
    {
        files = std::make_unique<ReviewFixture>(bytes);
        form = std::make_unique<QWidget>();
        document = std::make_unique<ReviewDocument>();
        files->open(*document);
        model = std::make_unique<ReviewTableModel>(document.get());
        player = fakeOf(env->players.create(form.get()));
        // Opened as the form opens it: stopped at the start.
        QVERIFY(player->setUrl(files->dir.filePath(QStringLiteral("film.mp4"))));
        QVERIFY(player->stop());
        session = new RemarkSession(*document, *model, *player, view, env->dialogs, env->settings, form.get());
        session->listenTo(env->keys.notifier());
        view = RecordingView{};
    }

    // One press and release of a marking key at the player's position.
    void tap(int vk)
    {
        env->keys.press(vk);
        env->keys.release(vk);
    }

private slots:
    void init() { startFormTest(); }
    void cleanup()
    {
        session = nullptr;
        form.reset();
        model.reset();
        document.reset();
        files.reset();
        endFormTest();
    }

    // 播放本条 plays from a second before the start to a second after the
    // end; there it stops, or with 循环 goes round.
    void playsTheEntryWithItsLeadIn_data()
    {
        QTest::addColumn<bool>("looping");
        QTest::newRow("once") << false;
        QTest::newRow("looping") << true;
    }

    void playsTheEntryWithItsLeadIn()
    {
        QFETCH(bool, looping);
        start();
        session->setLooping(looping);
        view.row = 1;
        player->calls.clear();
        session->play();
        QCOMPARE(player->calls, (QStringList{QStringLiteral("seek:3"), QStringLiteral("play")}));
        QCOMPARE(session->playedRow(), qsizetype(1));
        player->position = 5.9;
        session->tick();
        QVERIFY(player->playing);
        player->calls.clear();
        player->position = 6.0;
        session->tick();
        QCOMPARE(player->playing, looping);
        QCOMPARE(player->calls, looping ? QStringList{QStringLiteral("seek:3")} : QStringList{QStringLiteral("pause")});
        QCOMPARE(session->playedRow(), looping ? qsizetype(1) : qsizetype(-1));
    }

    // Nothing to play without a row or without media.
    void playNeedsARowAndMedia()
    {
        start();
        player->calls.clear();
        session->play();
        view.row = 0;
        view.media = false;
        session->play();
        QVERIFY(player->calls.isEmpty());
        QCOMPARE(session->playedRow(), qsizetype(-1));
    }

    // While it plays, the table shows the entry under the play position in
    // bold and keeps it in sight, until the user scrolls; the next play
    // follows again.
    void followsThePlaybackUntilTheUserScrolls()
    {
        start();
        view.row = 2;
        session->play();
        player->position = 4.5;
        session->tick();
        QCOMPARE(model->playingRow(), qsizetype(1));
        QCOMPARE(view.shownRows, QList<qsizetype>{1});
        session->setUserScrolled();
        player->position = 6.5;
        session->tick();
        QCOMPARE(model->playingRow(), qsizetype(2));
        QCOMPARE(view.shownRows, QList<qsizetype>{1});
        session->play();
        player->position = 1.5;
        session->tick();
        QCOMPARE(view.shownRows, (QList<qsizetype>{1, 0}));
        QCOMPARE(session->rowAt(3500), qsizetype(-1)); // a gap
    }

    // F9 sets the start and F10 the end at the media's time of the key-down;
    // F10 moves on to the next entry, which plays on. A held key marks once.
    void remarksAtTheKeysOwnTimeAndMovesOn()
    {
        start();
        view.row = 0;
        view.column = ReviewTableModel::TextColumn;
        session->play();
        const qint64 base = steadyNowMs();
        player->timeline = [base](qint64 at) { return 1.0 + double(at - base) / 1000; };
        env->keys.press(kVkF9, base + 234);
        env->keys.press(kVkF9, base + 500); // still held
        QCOMPARE(document->entry(0).startMs, qint64(1234));
        QCOMPARE(document->undoStack()->count(), 1);
        env->keys.press(kVkF10, base + 1750);
        QCOMPARE(document->entry(0).endMs, qint64(2750));
        QCOMPARE(view.row, qsizetype(1));
        QCOMPARE(view.column, int(ReviewTableModel::TextColumn));
        QCOMPARE(session->playedRow(), qsizetype(1));
        // Undo goes back to the entry re-marked.
        document->undoStack()->undo();
        QCOMPARE(document->entry(0).endMs, qint64(3000));
    }

    void remarkRefusals_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("at");
        QTest::addColumn<QString>("state");
        QTest::newRow("start after the end") << kVkF9 << 3.5 << "playing";
        QTest::newRow("start at the end") << kVkF9 << 3.0 << "playing";
        QTest::newRow("end before the start") << kVkF10 << 0.5 << "playing";
        QTest::newRow("not playing") << kVkF9 << 1.5 << "paused";
        QTest::newRow("a box is open") << kVkF10 << 2.5 << "modal";
        QTest::newRow("no longer listening") << kVkF10 << 2.5 << "deaf";
    }

    void remarkRefusals()
    {
        QFETCH(int, key);
        QFETCH(double, at);
        QFETCH(QString, state);
        start();
        view.row = 0;
        if (state != QLatin1String("paused"))
            session->play();
        if (state == QLatin1String("deaf"))
            session->stopListening();
        player->position = at;
        {
            std::optional<ModalScope> modal;
            if (state == QLatin1String("modal"))
                modal.emplace();
            tap(key);
        }
        QCOMPARE(document->entry(0).startMs, qint64(1000));
        QCOMPARE(document->entry(0).endMs, qint64(3000));
        QCOMPARE(document->undoStack()->count(), 0);
        QCOMPARE(view.row, qsizetype(0));
    }

    // A nudge moves one edge of the selected entry; never before zero.
    void nudgesStopAtZero()
    {
        start("1\r\n00:00:00,050 --> 00:00:01,000\r\n一\r\n\r\n");
        view.row = 0;
        session->nudge(false, 0.1);
        QCOMPARE(document->entry(0).endMs, qint64(1100));
        session->nudge(true, -0.1);
        QCOMPARE(document->entry(0).startMs, qint64(0));
        QCOMPARE(document->undoStack()->count(), 2);
        view.row = -1;
        session->nudge(true, 1);
        QCOMPARE(document->undoStack()->count(), 2);
    }

    // Ten re-marked starts, each heard about 0.23 s before it was marked:
    // once playing stops the offer comes, once per file; the re-marks stay
    // with their entries when one is inserted before them.
    void reactionTimeOfferedOncePerFile()
    {
        start(fourteen());
        const int late[] = {230, 200, 260, 240, 220, 230, 250, 210, 230, 235};
        for (int i = 0; i < 10; ++i) {
            view.row = i;
            session->play();
            player->position = (document->entry(i).startMs - late[i]) / 1000.0;
            tap(kVkF9);
        }
        document->insertEntry(0, SrtEntry{0, 500, QStringLiteral("片头")});
        const std::vector<qint64> differences = session->remarkDifferences();
        QCOMPARE(differences.size(), size_t(10));
        QCOMPARE(differences.front(), qint64(-230));
        session->tick(); // still playing: nothing asked
        QVERIFY(env->dialogs.messageTexts().isEmpty());
        player->playing = false;
        env->dialogs.answerMessage(MsgResult::No);
        session->tick();
        QCOMPARE(env->dialogs.messageTexts(),
                 QStringList{QStringLiteral("您的起始标记平均晚了 0.23 秒，是否把所有未重新标记的起点提前？")});
        QCOMPARE(document->entry(11).startMs, qint64(10 * 3000 + 1000)); // declined: unchanged
        // Another re-mark: the file had its offer.
        view.row = 11;
        session->play();
        player->position = 30.8;
        tap(kVkF9);
        player->playing = false;
        session->tick();
        QCOMPARE(env->dialogs.messageTexts().size(), 1);
        QVERIFY(!session->offerReactionTime());
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestRemarkSession t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_remarksession.moc"
