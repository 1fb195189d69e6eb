// Every caption of every form at its designed size, and of the sizable forms
// at their least size: its box is as tall and as wide as its text, its text
// lies inside the window, and no two captions share pixels. Run with
// the CJK faces the program chooses and again with the Noto ones only (see
// installTestFaces).
#include "app/frmabout.h"
#include "app/frmmain.h"
#include "dictation/frmlrcmake1.h"
#include "dictation/frmlrcmake2.h"
#include "dictation/frmlrcmake3.h"
#include "platform/fonts.h"
#include "tests/support/faces.h"
#include "tests/support/fakes.h"
#include "tests/support/formtest.h"
#include "timing/frmsrt1.h"
#include "timing/frmsrt2.h"
#include "window/look.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// A control that shows a caption: the part of it the caption may use, the
// caption's height, and where its text is drawn (a box that draws a frame
// takes its whole rectangle).
struct Caption {
    QWidget* widget;
    QString text;
    QRect room; // in the form's coordinates
    int needed; // the caption's height in pixels
    QRect ink; // in the form's coordinates
    int across = 0; // the width its text takes, 0 when it is not measured
};

bool insideOtherControl(QWidget* w, QWidget* form)
{
    for (QWidget* p = w->parentWidget(); p && p != form; p = p->parentWidget()) {
        // The player's own controls and the cells of lists are laid out by Qt.
        if (qobject_cast<QAbstractItemView*>(p) || p->objectName() == QLatin1String("MediaPlayer1"))
            return true;
    }
    return false;
}

QRect inForm(QWidget* w, QWidget* form, const QRect& r) { return QRect(w->mapTo(form, r.topLeft()), r.size()); }

Caption framed(QWidget* w, QWidget* form, const QString& text)
{
    // A frame takes a pixel at the top and the bottom.
    return {w, text, inForm(w, form, w->rect().adjusted(0, 1, 0, -1)), w->fontMetrics().height(),
            inForm(w, form, w->rect())};
}

QList<Caption> captions(QWidget* form)
{
    QList<Caption> out;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(form) || insideOtherControl(w, form))
            continue;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().isEmpty() || !l->pixmap().isNull())
                continue;
            const QRect box = l->contentsRect();
            const int flags = int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0);
            const QRect text = l->fontMetrics().boundingRect(box, flags, l->text());
            // A centred caption may spill evenly into its letters' side bearings.
            const int across = (l->alignment() & Qt::AlignHCenter) ? 0 : text.width();
            out.append({l, l->text(), inForm(l, form, box), text.height(), inForm(l, form, text & box), across});
        } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
            // The indicator and its spacing come first.
            const QRect room = inForm(c, form, c->rect().adjusted(20, 0, 0, 0));
            out.append({c, c->text(), room, c->fontMetrics().height(), inForm(c, form, c->rect()),
                        c->fontMetrics().horizontalAdvance(c->text())});
        } else if (auto* b = qobject_cast<QPushButton*>(w)) {
            if (b->text().isEmpty())
                continue;
            Caption c = framed(b, form, b->text());
            // Inside the margin and the border.
            c.room.adjust(2, 0, -2, 0);
            // A wrapping button breaks a long caption onto further lines.
            const int wrap = dynamic_cast<WrapButton*>(b) ? Qt::TextWordWrap : 0;
            // The caption is laid out inside the margin, the border and the padding.
            const QRect contents = b->rect().adjusted(4, 0, -4, 0);
            const QRect text = b->fontMetrics().boundingRect(contents, Qt::AlignCenter | wrap, b->text());
            c.needed = text.height();
            c.ink = inForm(b, form, text & b->rect());
            c.across = text.width();
            out.append(c);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            out.append(framed(c, form, c->currentText()));
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // A time code in its box: the box clips it at its frame.
            Caption c = framed(e, form, e->objectName());
            c.room.adjust(2, 0, -2, 0);
            c.across = e->fontMetrics().horizontalAdvance(e->text());
            out.append(c);
        }
    }
    return out;
}

QString describe(const Caption& c) { return QStringLiteral("%1 \"%2\"").arg(c.widget->objectName(), c.text.left(20)); }

// Captions a person would see cut off: a box shorter than its text, or text
// past the window's edge.
QStringList cutCaptions(QWidget* form, const QList<Caption>& all)
{
    QStringList faults;
    for (const Caption& c : all) {
        if (c.needed > c.room.height())
            faults << QStringLiteral("%1 needs %2 px, has %3").arg(describe(c)).arg(c.needed).arg(c.room.height());
        if (c.across > c.room.width())
            faults
                << QStringLiteral("%1 needs %2 px across, has %3").arg(describe(c)).arg(c.across).arg(c.room.width());
        if (!form->rect().contains(c.ink))
            faults << QStringLiteral("%1 runs past the window's edge").arg(describe(c));
    }
    return faults;
}

// Captions a person would see run together.
QStringList touchingCaptions(const QList<Caption>& all)
{
    QStringList faults;
    for (qsizetype i = 0; i < all.size(); ++i) {
        for (qsizetype j = i + 1; j < all.size(); ++j) {
            if (all[i].ink.intersects(all[j].ink))
                faults << QStringLiteral("%1 and %2 overlap").arg(describe(all[i]), describe(all[j]));
        }
    }
    return faults;
}

} // namespace

class TestCaptionsFit : public FormTest {
    Q_OBJECT

    QPointer<FrmMain> owner_;

    Form* makeForm(const QString& name)
    {
        if (name == QLatin1String("FrmMain"))
            return new FrmMain;
        if (name == QLatin1String("FrmAbout")) {
            owner_ = new FrmMain;
            return new FrmAbout(owner_);
        }
        if (name == QLatin1String("FrmSrt_1"))
            return new FrmSrt_1(env->services);
        if (name == QLatin1String("FrmSrt_2"))
            return new FrmSrt_2(env->services);
        if (name == QLatin1String("FrmLrcMake_1"))
            return new FrmLrcMake_1(env->services);
        if (name == QLatin1String("FrmLrcMake_2")) {
            auto* f = new FrmLrcMake_2(env->services, QString(), QStringLiteral("none"));
            f->ForwardExit = true;
            return f;
        }
        return new FrmLrcMake_3(env->services);
    }

private slots:
    void initTestCase()
    {
        const QStringList wrong = installTestFaces();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        QApplication::setFont(formFont(kSong, 9));
    }
    void init() { startFormTest(); }
    void cleanup()
    {
        if (owner_)
            owner_->discard();
        endFormTest();
    }

    void everyCaptionFitsAtDesignedSize_data()
    {
        QTest::addColumn<QString>("form");
        for (const char* form :
             {"FrmMain", "FrmAbout", "FrmSrt_1", "FrmSrt_2", "FrmLrcMake_1", "FrmLrcMake_2", "FrmLrcMake_3"})
            QTest::newRow(form) << QString::fromLatin1(form);
    }

    void everyCaptionFitsAtDesignedSize()
    {
        QFETCH(QString, form);
        Form* f = makeForm(form);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        const QList<Caption> all = captions(f);
        QVERIFY(!all.isEmpty());
        const QStringList faults = cutCaptions(f, all) + touchingCaptions(all);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // The sizable forms shrunk as far as they go, with and without the
    // waveform strip under the controls: the captions stay whole, inside the
    // window and apart.
    void everyCaptionIsWholeAtLeastSize_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("strip");
        for (const char* form : {"FrmSrt_2", "FrmLrcMake_2"}) {
            QTest::addRow("%s", form) << QString::fromLatin1(form) << false;
            QTest::addRow("%s with the strip", form) << QString::fromLatin1(form) << true;
        }
    }

    void everyCaptionIsWholeAtLeastSize()
    {
        QFETCH(QString, form);
        QFETCH(bool, strip);
        Form* f = makeForm(form);
        const QSize designed = f->size();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        if (strip)
            f->findChild<QCheckBox*>(QStringLiteral("ChkWaveform"))->setChecked(true);
        f->resize(1, 1);
        QCOMPARE(f->size(), f->minimumSize());
        QVERIFY(f->width() < designed.width());
        const QList<Caption> all = captions(f);
        QVERIFY(!all.isEmpty());
        const QStringList faults = cutCaptions(f, all) + touchingCaptions(all);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestCaptionsFit)
#include "test_captions_fit.moc"
