// What the capture form's tests share: the form under test, its player and
// the marks taken at a given place.
#pragma once
#include "dictation/frmlrcmake2.h"
#include "formats/textfile.h"
#include "platform/modal.h"
#include "platform/portalkeys.h"
#include "platform/settings.h"
#include "tests/support/fakes.h"
#include "tests/support/formtest.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

namespace velmora::test {

inline const QByteArray kGbkMorning = QByteArray::fromHex("D4E7C9CFBAC3"); // 早上好

// One srt.tmp entry as raw bytes: the number, the time line and the text, each ending in CRLF,
// then an empty CRLF line. For example, entryBytes(3, t, "x") gives "3\r\n" + t + "\r\nx\r\n\r\n".
inline QByteArray entryBytes(int number, const char* timeLine, const QByteArray& text)
{
    return QByteArray::number(number) + "\r\n" + timeLine + "\r\n" + text + "\r\n\r\n";
}

class FrmLrcMake2Test : public FormTest {
protected:
    // QPointer reads null once the form has been deleted, for example after the form closes
    // itself.
    QPointer<FrmLrcMake_2> form;

    FakePlayer* player() const { return env->lastPlayer(); }
    QString srtTmp() const { return env->folder.file(QStringLiteral("srt.tmp")); }

    // Each call makes a new form and puts it in form; the form held before is not deleted here.
    FrmLrcMake_2* load(const QString& media = QStringLiteral("/media/talk.mp4"),
                       const QString& status = QStringLiteral("none"))
    {
        form = new FrmLrcMake_2(env->services, media, status);
        return form;
    }

    // Sets the player, runs the clock as its timer would, then marks.
    void markStartAt(double pos)
    {
        player()->position = pos;
        form->clockTick();
        form->takeStartMark();
    }
    void markEndAt(double pos)
    {
        player()->position = pos;
        form->clockTick();
        form->takeEndMark();
    }

    // looping and marking are exact opposites on all four checks: the two mark buttons, the OK
    // button and whether Timer2 runs.
    bool looping() const
    {
        return !form->CmdStart->isEnabled() && !form->CmdEnd->isEnabled() && form->CmdLyricOK->isEnabled() &&
               form->Timer2->isActive();
    }
    bool marking() const
    {
        return form->CmdStart->isEnabled() && form->CmdEnd->isEnabled() && !form->CmdLyricOK->isEnabled() &&
               !form->Timer2->isActive();
    }
};

} // namespace velmora::test
