// The tab chain by place on made-up forms: rows, a tall control beside a
// row, controls that share a place, a control holding its own buttons, and
// a step the form sets itself.
#include "window/taborder.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace velmora;

namespace {

// A control holding buttons that it places itself, made in the order given.
QWidget* holder(QWidget* form, const QString& name, const QRect& place, const QStringList& buttons)
{
    auto* h = new QWidget(form);
    h->setObjectName(name);
    h->setGeometry(place);
    for (const QString& b : buttons) {
        auto* button = new QPushButton(b, h);
        button->setObjectName(b);
        button->setFocusPolicy(Qt::TabFocus);
    }
    return h;
}

QStringList names(const QList<QWidget*>& ws)
{
    QStringList out;
    for (QWidget* w : ws)
        out << w->objectName();
    return out;
}

// Controls "name x y w h", made in the order listed; a name starting with
// "lbl" is a label (no focus), one starting with "box:" holds buttons a, b.
std::unique_ptr<QWidget> makeForm(const QStringList& layout)
{
    auto form = std::make_unique<QWidget>();
    form->resize(800, 600);
    for (const QString& line : layout) {
        const QStringList f = line.split(QLatin1Char(' '));
        const QRect place(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt());
        QWidget* w = nullptr;
        if (f[0].startsWith(QLatin1String("box:"))) {
            const QString n = f[0].mid(4);
            holder(form.get(), n, place, {n + QStringLiteral("a"), n + QStringLiteral("b")});
            continue;
        }
        if (f[0].startsWith(QLatin1String("lbl")))
            w = new QLabel(f[0], form.get());
        else if (f[0].startsWith(QLatin1String("txt")))
            w = new QLineEdit(form.get());
        else
            w = new QPushButton(f[0], form.get());
        w->setObjectName(f[0]);
        w->setGeometry(place);
    }
    return form;
}

} // namespace

class TestTabOrder : public QObject {
    Q_OBJECT
private slots:
    void controlsComeInReadingOrder_data()
    {
        QTest::addColumn<QStringList>("layout");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("made bottom-right first")
            << QStringList{"d 300 300 80 30", "c 10 300 80 30", "b 300 10 80 30", "a 10 10 80 30"}
            << QStringList{"a", "b", "c", "d"};
        QTest::newRow("a row whose tops differ a little")
            << QStringList{"b 200 14 80 30", "a 10 10 80 30", "c 400 8 80 30", "d 10 60 80 30"}
            << QStringList{"a", "b", "c", "d"};
        QTest::newRow("lower half of the shorter starts a new row")
            << QStringList{"b 10 26 80 30", "a 200 10 80 30"} << QStringList{"a", "b"};
        QTest::newRow("a tall control beside its row, then the rows under it")
            << QStringList{"list 10 10 200 400", "add 300 10 80 30", "up 300 200 80 30", "down 300 250 80 30"}
            << QStringList{"list", "add", "up", "down"};
        QTest::newRow("labels are passed over")
            << QStringList{"lblTitle 10 10 300 30", "b 200 60 80 30", "a 10 60 80 30"} << QStringList{"a", "b"};
        QTest::newRow("two controls on one place keep the order they were made in")
            << QStringList{"play 10 10 80 30", "pause 10 10 80 30", "stop 100 10 80 30"}
            << QStringList{"play", "pause", "stop"};
        QTest::newRow("a holder brings its buttons to its place")
            << QStringList{"txtEnd 400 100 80 30", "box:player 10 100 300 300", "save 10 10 80 30",
                           "next 400 420 80 30"}
            << QStringList{"save", "playera", "playerb", "txtEnd", "next"};
    }
    void controlsComeInReadingOrder()
    {
        QFETCH(QStringList, layout);
        QFETCH(QStringList, order);
        auto form = makeForm(layout);
        QCOMPARE(names(tabControlsByPlace(form.get())), order);
    }

    void tabFollowsTheOrderAndTheFormsOwnStep()
    {
        auto form = makeForm({"end 300 10 80 30", "start 10 10 80 30", "txtLyric 10 60 300 100", "ok 10 200 80 30",
                              "cancel 200 200 80 30"});
        auto* end = form->findChild<QWidget*>(QStringLiteral("end"));
        auto* ok = form->findChild<QWidget*>(QStringLiteral("ok"));
        setTabOrderByPlace(form.get(), {{end, ok}});
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));

        form->findChild<QWidget*>(QStringLiteral("start"))->setFocus(Qt::TabFocusReason);
        QStringList seen{QApplication::focusWidget()->objectName()};
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << QApplication::focusWidget()->objectName();
        }
        // The form's own step moves ok behind end; the rest keep their order.
        QCOMPARE(seen, (QStringList{"start", "end", "ok", "txtLyric", "cancel", "start"}));
    }

    // Controls added to a designed form come after all the designed ones,
    // in the order given, wherever they lie; the designed order stays.
    void addedControlsComeLast()
    {
        auto form = makeForm(
            {"save 10 10 80 30", "speed 200 10 80 30", "snap 10 100 80 30", "next 200 200 80 30", "wave 10 60 80 30"});
        const auto find = [&](const char* n) { return form->findChild<QWidget*>(QString::fromLatin1(n)); };
        setTabOrderByPlace(form.get(), {}, {find("wave"), find("snap"), find("speed")});
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));

        find("save")->setFocus(Qt::TabFocusReason);
        QStringList seen{QApplication::focusWidget()->objectName()};
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(seen, (QStringList{"save", "next", "wave", "snap", "speed", "save"}));
    }
};

QTEST_MAIN(TestTabOrder)
#include "test_taborder.moc"
