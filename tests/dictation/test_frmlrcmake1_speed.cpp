// The speed choice under the media preview of the dictation's first step.
#include "dictation/frmlrcmake1.h"
#include "tests/support/fakes.h"
#include "tests/support/formtest.h"
#include "window/layout.h"
#include "window/speedchoice.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

class TestFrmLrcMake1Speed : public FormTest {
    Q_OBJECT

    QPointer<FrmLrcMake_1> form;

    // The QPointer goes null if the form is destroyed elsewhere, and cleanup relies on that to
    // skip discard.
    FrmLrcMake_1* load()
    {
        form = new FrmLrcMake_1(env->services);
        return form;
    }

private slots:
    void init() { startFormTest(); }
    void cleanup()
    {
        // A form already deleted leaves the guarded pointer null, so discard is only called on a
        // live form.
        if (form)
            form->discard();
        // Deletions deferred by discard run here, before endFormTest tears the environment down.
        flushDeletes();
        endFormTest();
    }

    void speedControlsTakeTabAndCoverNothing()
    {
        load();
        QCOMPARE(form->LblSpeed->objectName(), QStringLiteral("LblSpeed"));
        QCOMPARE(form->LblSpeed->text(), QStringLiteral("速度："));
        QCOMPARE(form->CboSpeed->objectName(), QStringLiteral("CboSpeed"));
        QCOMPARE(form->CboSpeed->accessibleName(), QStringLiteral("速度"));
        // Count and texts are checked against kSpeeds and speedItems, so the list and its labels
        // stay in step entry by entry.
        QCOMPARE(form->CboSpeed->count(), int(kSpeeds.size()));
        for (int i = 0; i < form->CboSpeed->count(); ++i)
            QCOMPARE(form->CboSpeed->itemText(i), speedItems().at(i));
        QCOMPARE(form->CboSpeed->currentText(), QStringLiteral("1.0×"));
        QCOMPARE(form->LblSpeed->focusPolicy(), Qt::NoFocus);
        // Reached with Tab only: a click leaves the focus where it was.
        QCOMPARE(form->CboSpeed->focusPolicy(), Qt::TabFocus);
        // The form keeps its designed size; the two new controls must fit inside it, not grow it.
        QCOMPARE(form->size(), QSize(px(4455), px(3240)));

        const QList<QWidget*> added{form->LblSpeed, form->CboSpeed};
        for (QWidget* mine : added)
            QVERIFY2(form->rect().contains(mine->geometry()), qPrintable(mine->objectName()));
        // Every other layout control is checked against both new controls, which are skipped so
        // they are not compared with each other.
        for (QWidget* w : layoutControls(form)) {
            if (added.contains(w))
                continue;
            for (QWidget* mine : added)
                QVERIFY2(!mine->geometry().intersects(w->geometry()),
                         qPrintable(mine->objectName() + QStringLiteral(" covers ") + w->objectName()));
        }
    }

    // Normal speed at every load, whatever the player was left at; each
    // choice sets the preview player's speed.
    void speedSetsThePreviewPlayer_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(kSpeeds.size()); ++i)
            QTest::newRow(qPrintable(speedItems().at(i))) << i;
    }
    void speedSetsThePreviewPlayer()
    {
        QFETCH(int, index);
        // The configure hook runs on the player the form creates, so it starts at 1.25; the form
        // must reset it to 1.0 on load.
        env->players.configure = [](FakePlayer& p) { p.setSpeed(1.25); };
        load();
        FakePlayer* player = env->lastPlayer();
        QCOMPARE(form->CboSpeed->currentIndex(), kNormalSpeedIndex);
        QCOMPARE(player->speed(), 1.0);

        form->CboSpeed->setCurrentIndex(index);
        // The player must hold exactly the kSpeeds value for the chosen index, with no rounding by
        // the form.
        QCOMPARE(player->speed(), kSpeeds[size_t(index)]);
    }
};

QTEST_MAIN(TestFrmLrcMake1Speed)
#include "test_frmlrcmake1_speed.moc"
