// Every caption of every form at its designed size, with the CJK faces the
// program installs: its text is as tall as its box allows, its box lies
// inside the window, and no two captions share pixels.
#include "app/frmabout.h"
#include "app/frmmain.h"
#include "dictation/frmlrcmake1.h"
#include "dictation/frmlrcmake2.h"
#include "dictation/frmlrcmake3.h"
#include "platform/fonts.h"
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

// A control that shows a caption, and the part of it the caption may use.
struct Caption {
    QWidget* widget;
    QString text;
    QRect room; // in the form's coordinates
    int needed; // the caption's height in pixels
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

QList<Caption> captions(QWidget* form)
{
    QList<Caption> out;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(form) || insideOtherControl(w, form))
            continue;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().isEmpty() || l->pixmap().isNull() == false)
                continue;
            const QRect box = l->contentsRect();
            const int flags = int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0);
            const QRect text = l->fontMetrics().boundingRect(QRect(0, 0, box.width(), 100000), flags, l->text());
            out.append({l, l->text(), inForm(l, form, box), text.height()});
        } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
            out.append({c, c->text(), inForm(c, form, c->rect()), c->fontMetrics().height()});
        } else if (auto* b = qobject_cast<QPushButton*>(w)) {
            if (b->text().isEmpty())
                continue;
            const int lines = int(b->text().count(QLatin1Char('\n'))) + 1;
            // A button's frame takes a pixel at each edge.
            out.append(
                {b, b->text(), inForm(b, form, b->rect().adjusted(0, 1, 0, -1)), b->fontMetrics().height() * lines});
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            out.append(
                {c, c->currentText(), inForm(c, form, c->rect().adjusted(0, 1, 0, -1)), c->fontMetrics().height()});
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            out.append(
                {e, e->objectName(), inForm(e, form, e->rect().adjusted(0, 1, 0, -1)), e->fontMetrics().height()});
        }
    }
    return out;
}

QString describe(const Caption& c) { return QStringLiteral("%1 \"%2\"").arg(c.widget->objectName(), c.text.left(20)); }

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
        installFontSubstitutions();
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
        QStringList faults;
        for (const Caption& c : all) {
            if (c.needed > c.room.height())
                faults << QStringLiteral("%1 needs %2 px, has %3").arg(describe(c)).arg(c.needed).arg(c.room.height());
            if (!f->rect().contains(c.widget->geometry().translated(c.widget->parentWidget()->mapTo(f, QPoint()))))
                faults << QStringLiteral("%1 runs past the window's edge").arg(describe(c));
        }
        for (qsizetype i = 0; i < all.size(); ++i) {
            for (qsizetype j = i + 1; j < all.size(); ++j) {
                if (all[i].room.intersects(all[j].room))
                    faults << QStringLiteral("%1 and %2 overlap").arg(describe(all[i]), describe(all[j]));
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestCaptionsFit)
#include "test_captions_fit.moc"
