// The review form at every size a person gives it, from its least size up:
// every caption whole inside its control, buttons as tall as the platform
// makes them, the table showing enough rows, no two controls on each other;
// and the shift dialog, with and without its message. Run with the CJK faces
// the program chooses and again with the Noto ones only (see installTestFaces).
#include "formats/srtreader.h"
#include "platform/fonts.h"
#include "review/frmreview.h"
#include "review/shiftdialog.h"
#include "tests/support/faces.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/formtest.h"
#include "waveform/waveformpanel.h"
#include "window/buttonstyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// `n` one-line entries 3 s apart.
QByteArray entries(int n)
{
    QByteArray srt;
    for (int i = 0; i < n; ++i)
        srt += QByteArray::number(i + 1) + "\r\n" + formatSrtTime(i * 3000 + 1000).toLatin1() + " --> " +
               formatSrtTime(i * 3000 + 2500).toLatin1() + "\r\n第" + QByteArray::number(i + 1) + "句字幕\r\n\r\n";
    return srt;
}

QRect inWindow(const QWidget* w, const QRect& r) { return QRect(w->mapTo(w->window(), r.topLeft()), r.size()); }

QString named(const QWidget* w, const QString& text)
{
    return QStringLiteral("%1 \"%2\"")
        .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName(), text);
}

// Where a push button lays out its caption, inside its margin, border and
// padding, less the arrow of a button that opens a list.
QRect buttonTextRoom(const QPushButton* b)
{
    QStyleOptionButton option;
    option.initFrom(b);
    option.text = b->text();
    if (b->menu())
        option.features |= QStyleOptionButton::HasMenu;
    QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
    if (b->menu())
        room.setRight(room.right() - b->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, b));
    return room;
}

QRect checkTextRoom(const QAbstractButton* c, QStyle::SubElement contents)
{
    QStyleOptionButton option;
    option.initFrom(c);
    option.text = c->text();
    return c->style()->subElementRect(contents, &option, c);
}

QRect comboTextRoom(const QComboBox* c)
{
    QStyleOptionComboBox option;
    option.initFrom(c);
    option.editable = c->isEditable();
    option.currentText = c->currentText();
    // The text keeps a pixel from each side of the field.
    return c->style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c)
        .adjusted(1, 0, -1, 0);
}

// Where a line edit draws its text, as QLineEdit works it out.
QRect lineEditTextRoom(const QLineEdit* e)
{
    QStyleOptionFrame option;
    option.initFrom(e);
    option.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e);
    QRect room = e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e);
    const QMargins m = e->textMargins();
    return room.adjusted(m.left() + 2, m.top(), -m.right() - 2, -m.bottom());
}

// What a person would see cut: a caption wider or taller than the room its
// control gives it. `buttonHeight`: the platform's own push button height.
QStringList cutCaptions(QWidget* window, int buttonHeight)
{
    QStringList faults;
    const auto check = [&](const QWidget* w, const QString& text, const QRect& room, const QSize& needed) {
        if (needed.width() > room.width() || needed.height() > room.height())
            faults << QStringLiteral("%1 needs %2x%3, has %4x%5")
                          .arg(named(w, text))
                          .arg(needed.width())
                          .arg(needed.height())
                          .arg(room.width())
                          .arg(room.height());
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const QFontMetrics fm = w->fontMetrics();
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().isEmpty())
                continue;
            const int flags = int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0);
            check(l, l->text(), l->contentsRect(), fm.boundingRect(l->contentsRect(), flags, l->text()).size());
        } else if (auto* b = qobject_cast<QPushButton*>(w)) {
            check(b, b->text(), buttonTextRoom(b), fm.size(Qt::TextShowMnemonic, b->text()));
            if (b->height() < buttonHeight)
                faults << QStringLiteral("%1 is %2 px tall, a button is %3")
                              .arg(named(b, b->text()))
                              .arg(b->height())
                              .arg(buttonHeight);
        } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
            check(c, c->text(), checkTextRoom(c, QStyle::SE_CheckBoxContents), fm.size(0, c->text()));
        } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
            check(r, r->text(), checkTextRoom(r, QStyle::SE_RadioButtonContents), fm.size(0, r->text()));
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            // Every choice, not only the one shown now.
            for (int i = 0; i < c->count(); ++i)
                check(c, c->itemText(i), comboTextRoom(c), fm.size(0, c->itemText(i)));
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            const QString shown = e->text().isEmpty() ? e->placeholderText() : e->text();
            check(e, shown, lineEditTextRoom(e), QSize(fm.horizontalAdvance(shown), fm.height()));
        }
    }
    return faults;
}

// The controls a person reads or uses, each where the window shows it.
QList<QWidget*> shownControls(QWidget* window)
{
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->size().isEmpty())
            continue;
        const bool control = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                             qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QTableView*>(w) || w->objectName() == QLatin1String("PlayerBox") ||
                             w->objectName() == QLatin1String("StripHost");
        // The insides of a control are its own business.
        bool inside = false;
        for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            inside = inside || qobject_cast<QAbstractScrollArea*>(p) || qobject_cast<QComboBox*>(p) ||
                     p->objectName() == QLatin1String("PlayerBox") || p->objectName() == QLatin1String("StripHost");
        if (control && !inside && !w->objectName().startsWith(QLatin1String("qt_")))
            out.append(w);
    }
    return out;
}

QStringList overlapping(QWidget* window)
{
    QStringList faults;
    const QList<QWidget*> all = shownControls(window);
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QRect a = inWindow(all[i], all[i]->rect());
        if (!window->rect().contains(a))
            faults << QStringLiteral("%1 reaches past the window").arg(named(all[i], QString()));
        for (qsizetype j = i + 1; j < all.size(); ++j)
            if (a.intersects(inWindow(all[j], all[j]->rect())))
                faults << QStringLiteral("%1 and %2 overlap").arg(named(all[i], QString()), named(all[j], QString()));
    }
    return faults;
}

} // namespace

class TestReviewLayout : public FormTest {
    Q_OBJECT

    QPointer<FrmReview> form;
    // A push button's height in the platform's own style, with the form's font.
    int buttonHeight = 0;

    FrmReview* open()
    {
        const QString dir = env->folder.file(QStringLiteral("files"));
        QDir().mkpath(dir);
        writeAll(dir + QStringLiteral("/film.srt"), entries(30));
        writeAll(dir + QStringLiteral("/film.mp4"), "not read by the fake player");
        form = new FrmReview(env->services);
        if (!form->openFile(dir + QStringLiteral("/film.srt")))
            return nullptr;
        form->chooseMedia();
        form->show();
        if (!QTest::qWaitForWindowExposed(form))
            return nullptr;
        return form;
    }

    static void sizeTo(QWidget* w, QSize size)
    {
        w->resize(size);
        QTest::qWait(10);
        QApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        const QStringList wrong = installTestFaces();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        QApplication::setFont(formFont(kSong, 9));
        // What the platform makes of a push button, before the program's look.
        QPushButton probe(QStringLiteral("播放本条"));
        buttonHeight = probe.sizeHint().height();
        applyButtonStyle(*qApp);
    }
    void init() { startFormTest(); }
    void cleanup()
    {
        if (form)
            form->discard();
        endFormTest();
    }

    void everySizeShowsEverything_data()
    {
        QTest::addColumn<QSize>("size"); // empty: the least size
        QTest::addColumn<bool>("strip");
        const QList<std::pair<const char*, QSize>> sizes{{"least", QSize()},
                                                         {"700x500", QSize(700, 500)},
                                                         {"800x600", QSize(800, 600)},
                                                         {"1024x768", QSize(1024, 768)},
                                                         {"1280x800", QSize(1280, 800)},
                                                         {"1920x1080", QSize(1920, 1080)},
                                                         {"narrow and tall", QSize(1, 1000)},
                                                         {"wide and low", QSize(1920, 1)}};
        for (const auto& [name, size] : sizes) {
            QTest::addRow("%s", name) << size << false;
            QTest::addRow("%s with the strip", name) << size << true;
        }
    }

    void everySizeShowsEverything()
    {
        QFETCH(QSize, size);
        QFETCH(bool, strip);
        FrmReview* f = open();
        QVERIFY(f);
        if (f->ChkWaveform->isChecked() != strip)
            f->ChkWaveform->click();
        QApplication::processEvents();
        QCOMPARE(f->Waveform->isShown(), strip);
        sizeTo(f, size.isEmpty() ? QSize(1, 1) : size);
        // A size below the least one is the least one.
        QCOMPARE(f->size(), size.isEmpty() ? f->minimumSize() : size.expandedTo(f->minimumSize()));

        const QStringList faults = cutCaptions(f, buttonHeight) + overlapping(f);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));

        // The table shows its rows whole, as many as it keeps at the least.
        const int row = f->TblEntries->rowHeight(0);
        QVERIFY(row >= f->fontMetrics().height());
        const int rows = f->TblEntries->viewport()->height() / row;
        QVERIFY2(rows >= FrmReview::kLeastTableRows, qPrintable(QStringLiteral("%1 rows").arg(rows)));
        if (strip)
            QCOMPARE(f->findChild<QWidget*>(QStringLiteral("StripHost"))->height(), WaveformPanel::kStripHeight);
    }

    // The least size fits a small laptop's screen, strip and all, and a
    // bigger window gives its room to the player and the table, never to the
    // buttons.
    void leastSizeIsSmallAndGrowthGoesToPlayerAndTable()
    {
        FrmReview* f = open();
        QVERIFY(f);
        if (!f->ChkWaveform->isChecked())
            f->ChkWaveform->click();
        QApplication::processEvents();
        sizeTo(f, QSize(1, 1));
        const QSize least = f->size();
        qInfo("least size with the strip: %dx%d", least.width(), least.height());
        // A 1366x768 screen less a panel and the window's title bar.
        QVERIFY(least.width() <= 1366 && least.height() <= 768 - 40 - 30);
        auto* player = f->findChild<QWidget*>(QStringLiteral("PlayerBox"));
        const QSize playerSmall = player->size();
        const int tableSmall = f->TblEntries->height();
        const int buttonSmall = f->CmdPlay->height();
        sizeTo(f, QSize(1280, 800));
        QVERIFY(player->width() > playerSmall.width() && player->height() > playerSmall.height());
        QVERIFY(f->TblEntries->height() > tableSmall);
        QCOMPARE(f->CmdPlay->height(), buttonSmall);
    }

    // The help beside the player says it all at every width.
    void helpIsWholeAtEveryWidth_data()
    {
        QTest::addColumn<int>("width");
        for (int w : {1, 700, 900, 1400})
            QTest::addRow("%d", w) << w;
    }

    void helpIsWholeAtEveryWidth()
    {
        QFETCH(int, width);
        FrmReview* f = open();
        QVERIFY(f);
        sizeTo(f, QSize(width, 1));
        auto* help = f->findChild<QLabel*>(QStringLiteral("LblHelp"));
        QVERIFY(help);
        const QRect needed = help->fontMetrics().boundingRect(help->contentsRect(),
                                                              Qt::TextWordWrap | int(help->alignment()), help->text());
        QVERIFY2(needed.height() <= help->contentsRect().height(),
                 qPrintable(QStringLiteral("%1 px of %2").arg(needed.height()).arg(help->contentsRect().height())));
        // A status message takes the line kept for it.
        const int before = f->TblEntries->height();
        f->showStatus(QStringLiteral("修改记录无法写入，请尽快保存！"));
        QApplication::processEvents();
        QCOMPARE(f->TblEntries->height(), before);
        const QStringList faults = cutCaptions(f, buttonHeight);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // "整体平移": the example whole in the empty box; the message that a bad
    // offset brings keeps the width and shows whole.
    void shiftDialogKeepsItsWidth_data()
    {
        QTest::addColumn<bool>("selection");
        QTest::newRow("with a selection") << true;
        QTest::newRow("without") << false;
    }

    void shiftDialogKeepsItsWidth()
    {
        QFETCH(bool, selection);
        FrmReview* f = open();
        QVERIFY(f);
        auto* dialog = new ShiftDialog(f, selection);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QStringList faults = cutCaptions(dialog, buttonHeight) + overlapping(dialog);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        const int width = dialog->width();

        QTest::keyClicks(dialog->TxtOffset, QStringLiteral("1.5.0"));
        dialog->findChild<QPushButton*>(QStringLiteral("CmdOk"))->click();
        QApplication::processEvents();
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->LblError->text().startsWith(QStringLiteral("平移的格式不对")));
        QCOMPARE(dialog->width(), width);
        faults = cutCaptions(dialog, buttonHeight) + overlapping(dialog);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        // The example too, once the box is emptied again.
        dialog->TxtOffset->clear();
        faults = cutCaptions(dialog, buttonHeight);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        dialog->reject();
    }
};

QTEST_MAIN(TestReviewLayout)
#include "test_review_layout.moc"
