// The layout on real X windows with the real player, whose own insides
// (video area, transport buttons, seek bar) are the player's business.
#include "dictation/frmlrcmake2.h"
#include "tests/support/fakes.h"
#include "tests/support/formtest.h"
#include "tests/support/realenv.h"
#include "timing/frmsrt2.h"
#include "window/layout.h"

#include <QApplication>
#include <QTest>

#include <memory>

using namespace velmora;
using namespace velmora::test;

namespace {

QMap<QString, QRect> places(QWidget* form)
{
    QMap<QString, QRect> out;
    for (QWidget* w : layoutControls(form))
        out.insert(w->objectName(), w->geometry());
    return out;
}

} // namespace

class TestLayoutReal : public RealPlayerFormTest {
    Q_OBJECT

    // The two sizable forms, one row each.
    static void markingFormRows()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("FrmSrt_2") << "FrmSrt_2";
        QTest::newRow("FrmLrcMake_2") << "FrmLrcMake_2";
    }
    Form* makeMarkingForm(const QString& form)
    {
        if (form == QLatin1String("FrmSrt_2"))
            return new FrmSrt_2(*services);
        return new FrmLrcMake_2(*services, QString(), QStringLiteral("none"));
    }

private slots:
    void init() { startRealPlayerTest(); }
    void cleanup() { endRealPlayerTest(); }

    void formsFollowTheirWindowSize_data() { markingFormRows(); }
    void formsFollowTheirWindowSize()
    {
        QFETCH(QString, form);
        Form* f = makeMarkingForm(form);
        const QSize size = f->size();
        const auto drawn = places(f);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QCOMPARE(f->size(), size);
        // Shown, every control is where it was drawn (a box grown where the face needs it).
        const auto designed = places(f);
        for (QWidget* w : layoutControls(f))
            QVERIFY2(atDrawnPlace(w, drawn.value(w->objectName())),
                     qPrintable(placeMismatch(w, drawn.value(w->objectName()))));

        QWidget* player = f->findChild<QWidget*>(QStringLiteral("MediaPlayer1"));
        QVERIFY(player);
        const QList<QWidget*> insides = player->findChildren<QWidget*>();
        QVERIFY(!insides.isEmpty());
        for (QWidget* inner : insides) {
            QVERIFY2(!layoutControls(f).contains(inner), qPrintable(inner->objectName()));
            for (const LayoutRecord& r : ControlTable())
                QVERIFY(!(r.FormName == form && r.Name == inner->objectName() && !inner->objectName().isEmpty()));
        }

        f->resize(1280, 1024);
        QTRY_COMPARE(f->size(), QSize(1280, 1024));
        QTest::qWait(100);
        QCOMPARE(f->size(), QSize(1280, 1024));
        QVERIFY(player->width() > designed.value("MediaPlayer1").width() * 3 / 2);
        // The player lays out its insides within its new size.
        for (QWidget* inner : insides)
            if (inner->isVisible())
                QVERIFY2(player->rect().contains(inner->geometry()), qPrintable(inner->objectName()));

        f->resize(size);
        QTRY_COMPARE(f->size(), size);
        QTest::qWait(100);
        QCOMPARE(f->size(), size);
        QCOMPARE(places(f), designed);
    }

    // Without a window manager (as here), or with one that ignores the least
    // size, the window can be made smaller than it allows: the controls keep
    // the least size's places, cut off at the window's edge, instead of
    // running together.
    void windowForcedBelowItsLeastSizeKeepsTheLeastLayout_data() { markingFormRows(); }
    void windowForcedBelowItsLeastSizeKeepsTheLeastLayout()
    {
        QFETCH(QString, form);
        Form* f = makeMarkingForm(form);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        f->resize(1, 1);
        QTRY_COMPARE(f->size(), f->minimumSize());
        QTest::qWait(100);
        const auto least = places(f);

        const QSize forced = f->minimumSize() / 2;
        QVERIFY(xdotool({QStringLiteral("windowsize"), QString::number(f->winId()), QString::number(forced.width()),
                         QString::number(forced.height())}));
        QTRY_COMPARE(f->size(), forced);
        QTest::qWait(100);
        QCOMPARE(places(f), least);
    }
};

QTEST_MAIN(TestLayoutReal)
#include "test_layout_real.moc"
