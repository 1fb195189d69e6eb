// What the timing form's tests share: the form loaded as step 1 leaves it,
// its clock, the marking keys and what the dialogs were asked.
#pragma once
#include "formats/textfile.h"
#include "formats/timecode.h"
#include "platform/fonts.h"
#include "platform/portalkeys.h"
#include "tests/support/fakes.h"
#include "tests/support/formtest.h"
#include "tests/support/srtcheck.h"
#include "tests/support/testtexts.h"
#include "timing/frmsrt2.h"
#include "window/form.h"
#include "window/mediafiletypes.h"

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace velmora::test {

inline QColor textColour(const QLabel* l) { return l->palette().color(QPalette::WindowText); }

inline const QColor kGrey(0xC0, 0xC0, 0xC0);
inline const QColor kBlack(0, 0, 0);
inline const QColor kRed(0xFF, 0, 0);

inline const QString kEnd = QStringLiteral("(结束)");
inline const QString kDiscardQuestion = QStringLiteral("计时结果尚未保存，确定要放弃吗？");
inline const QString kDiscardTextQuestion = QStringLiteral("字幕文本尚未保存，确定要放弃吗？");
inline const QString kFinishedMessage = QStringLiteral("SRT字幕文件制作完成，请单击“完成”按钮以保存");
inline const QString kInsertMessage =
    QStringLiteral("请输入要在当前行后添加的字幕") + QLatin1Char('\n') + QStringLiteral("如需添加空行请输入“<BR>”");

// One line's nine lines in makesrt2.tmp, written out from the format's rules:
// each part as " n ", then the text (ASCII here).
inline QByteArray recordGroup(double start, double end, const QString& text)
{
    QByteArray out;
    for (const TimeParts& t : {timingSplit(start), timingSplit(end)})
        for (qint64 part : {qint64(t.hours), qint64(t.minutes), qint64(t.seconds), qint64(t.milliseconds)})
            out += ' ' + QByteArray::number(part) + " \r\n";
    return out + text.toLatin1() + "\r\n";
}

// How far the timing has come when the form is closed.
enum Marks { NoMarks, StartOnly, Marked, OneLineFinished, Finished, SaveFailed, Saved };

// Where a word-wrapping label draws its text, in its form's coordinates.
inline QRectF textArea(const QLabel* l)
{
    const QFontMetricsF fm(l->font());
    return fm.boundingRect(QRectF(l->contentsRect()), int(l->alignment()) | Qt::TextWordWrap, l->text())
        .translated(l->pos());
}

inline QStringList numbered(int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("l%1").arg(i);
    return out;
}

class FrmSrt2Test : public FormTest {
protected:
    QString work(const QString& name) const { return env->folder.file(name); }
    QString record() const { return work(QStringLiteral("makesrt2.tmp")); }
    FakePlayer* player() const { return env->lastPlayer(); }

    // The form as step 1 leaves it: makesrt.tmp written, then the form loads.
    FrmSrt_2* load(const QStringList& lines, bool show = true)
    {
        writeAll(work(QStringLiteral("makesrt.tmp")), joinLines(lines));
        auto* f = new FrmSrt_2(env->services);
        if (show) {
            f->show();
            f->activateWindow();
        }
        return f;
    }

    void openMedia(FrmSrt_2* f, const QString& path = QStringLiteral("/media/song.mp3"))
    {
        env->dialogs.answerOpen(path);
        f->CmdOpenMedia->click();
    }

    void clock(FrmSrt_2* f, double position)
    {
        player()->position = position;
        f->ClockTick();
    }

    // The keys go down now, F9 before F10, and up again.
    void hotkeys(FrmSrt_2* f, QSet<int> down)
    {
        (void)f;
        for (int vk : {kVkF9, kVkF10}) {
            if (down.contains(vk))
                env->keys.press(vk);
        }
        env->keys.down.clear();
    }

    void f9(FrmSrt_2* f) { hotkeys(f, {kVkF9}); }
    void f10(FrmSrt_2* f) { hotkeys(f, {kVkF10}); }

    // Times the current line from `start` to `end` by F9 and F10.
    void timeLine(FrmSrt_2* f, double start, double end)
    {
        clock(f, start);
        f9(f);
        clock(f, end);
        f10(f);
    }

    QStringList lines(const FrmSrt_2* f) const
    {
        QStringList out;
        for (qint64 i = 1; i <= f->timing.LineCount; ++i)
            out << f->timing.LineTexts[size_t(i)];
        return out;
    }

    int countCalls(const QString& kind) const
    {
        int n = 0;
        for (const DialogCall& c : env->dialogs.calls)
            n += c.kind == kind;
        return n;
    }

    const DialogCall* lastMessage() const
    {
        for (auto it = env->dialogs.calls.rbegin(); it != env->dialogs.calls.rend(); ++it)
            if (it->kind == QLatin1String("message"))
                return &*it;
        return nullptr;
    }
};

} // namespace velmora::test
