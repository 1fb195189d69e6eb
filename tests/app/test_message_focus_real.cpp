// A message box takes the keyboard at once on a real X server, even when no
// window manager hands it the focus: Enter typed on the keyboard answers it.
#include "platform/fonts.h"
#include "platform/qtdialogs.h"
#include "tests/support/realenv.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace velmora;
using namespace velmora::test;

class TestMessageFocusReal : public QObject {
    Q_OBJECT
    QtDialogs dialogs;

private slots:
    void initTestCase() { installFontSubstitutions(); }

    // The keys a person presses first in each kind of box: Enter on the
    // default button (OK; 否 on a question that loses work).
    void enterTypedOnTheKeyboardAnswersTheBox_data()
    {
        QTest::addColumn<bool>("question");
        // Where the focus is when the box opens: in the form, or nowhere,
        // as just after a dialog of the program has closed, or while
        // another program's window holds it.
        QTest::addColumn<QString>("focusBefore");
        QTest::newRow("warning") << false << "form";
        QTest::newRow("question that loses work") << true << "form";
        QTest::newRow("warning after a dialog closed") << false << "dialog";
        QTest::newRow("warning while another program is active") << false << "other";
    }

    void enterTypedOnTheKeyboardAnswersTheBox()
    {
        QFETCH(bool, question);
        QFETCH(QString, focusBefore);
        QWidget form;
        auto* box = new QLineEdit(&form);
        form.resize(400, 200);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        box->setFocus();
        QProcess other;
        if (focusBefore == QLatin1String("dialog")) {
            QDialog dialog(&form);
            QTimer::singleShot(200, &dialog, &QDialog::accept);
            dialog.exec();
        } else if (focusBefore == QLatin1String("other")) {
            other.start(QStringLiteral("xmessage"),
                        {QStringLiteral("-geometry"), QStringLiteral("+600+400"), QStringLiteral("another program")});
            QVERIFY(other.waitForStarted());
            QVERIFY(xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--class"),
                             QStringLiteral("Xmessage"), QStringLiteral("windowfocus"), QStringLiteral("--sync")}));
            QTRY_VERIFY_WITH_TIMEOUT(!form.isActiveWindow(), 5000);
        }

        bool boxHadFocus = false;
        bool typed = false;
        bool closedByTest = false;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget(), 5000);
            QWidget* shown = QApplication::activeModalWidget();
            QTRY_VERIFY_WITH_TIMEOUT(shown->isActiveWindow(), 3000);
            boxHadFocus = qobject_cast<QPushButton*>(QApplication::focusWidget()) != nullptr;
            typed = xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            // Never left hanging: a box that took no key is closed here.
            QTimer::singleShot(3000, shown, [shown, &closedByTest] {
                closedByTest = true;
                shown->close();
            });
        });
        const MsgResult r = question ? dialogs.askBeforeLoss(&form, QStringLiteral("确定要删除下一行字幕？"))
                                     : dialogs.message(&form, QStringLiteral("非法视频/音频文件!"),
                                                       MsgIcon::Exclamation, MsgButtons::Ok);
        QVERIFY(typed);
        QVERIFY2(boxHadFocus, "the box opened without the keyboard focus");
        QVERIFY2(!closedByTest, "Enter did not reach the box");
        QCOMPARE(r, question ? MsgResult::No : MsgResult::Ok);
        if (other.state() != QProcess::NotRunning) {
            other.kill();
            other.waitForFinished(2000);
        }
    }
};

QTEST_MAIN(TestMessageFocusReal)
#include "test_message_focus_real.moc"
