// FrmSrt_2's "自动对齐": every untimed line placed on the speech at once.
#include "timing/frmsrt2.h"
#include "timing/frmsrt2marks.h"
#include "waveform/speech.h"
#include "waveform/speechalignment.h"
#include "waveform/speechanalysis.h"
#include "waveform/waveformpanel.h"
#include "window/texts.h"

#include <QApplication>
#include <QPushButton>

namespace velmora {

using namespace frmsrt2;

namespace {

// A message box with hundreds of numbers would not fit the screen.
constexpr int kLowConfidenceShown = 30;

} // namespace

void FrmSrt_2::updateAutoAlign()
{
    CmdAutoAlign->setEnabled(!MediaPath.isEmpty() && Waveform->stretches() && !timing.Finished &&
                             timing.CurrentLine <= timing.LineCount && !alignment_->isRunning());
}

FrmSrt_2::AlignedFrom FrmSrt_2::alignedFrom() const
{
    const qint64 line = timing.CurrentLine;
    const bool started = CmdAdd2->isEnabled();
    return {MediaPath, line, timing.LineCount, started,
            started && line < qint64(timing.LineTimes.size()) ? timing.LineTimes[size_t(line)].start : TimeParts{}};
}

void FrmSrt_2::autoAlign()
{
    updateAutoAlign();
    const std::vector<speech::Stretch>* stretches = Waveform->stretches();
    if (!CmdAutoAlign->isEnabled() || !stretches)
        return;
    const qint64 first = timing.CurrentLine;
    // A started line keeps its place; else the lines follow the last one
    // timed; with none timed, they start where the player stands (an intro
    // skipped).
    double from = 0;
    if (CmdAdd2->isEnabled())
        from = markSeconds(timing.LineTimes[size_t(first)].start);
    else if (first > 1)
        from = markSeconds(timing.LineTimes[size_t(first - 1)].end);
    else
        from = qMax(0.0, MediaPlayer1->currentPosition());
    QStringList lines;
    for (qint64 i = first; i <= timing.LineCount; ++i)
        lines.append(timing.lineText(i));

    alignRequest_ = alignedFrom();
    alignment_->start(lines, *stretches, from, speech::paramsFrom(services_.settings));
    updateAutoAlign();
}

void FrmSrt_2::placeAligned(const std::vector<speech::Placed>& placed)
{
    // Each line is marked as F9 and F10 would mark it; a line the speech
    // ran out for is left, with those after it, to be marked by hand.
    QStringList doubtful;
    qint64 count = 0;
    bool finished = false;
    for (const speech::Placed& p : placed) {
        const TimeParts start = snappedParts(p.start);
        const TimeParts end = snappedParts(p.end);
        if (!partsEarlier(start, end))
            break;
        const qint64 line = timing.CurrentLine;
        timing.markStart(start);
        finished = timing.markEnd(end);
        ++count;
        if (p.confidence < speech::kLowConfidence) {
            if (doubtful.size() < kLowConfidenceShown)
                doubtful.append(QString::number(line));
            else if (doubtful.size() == kLowConfidenceShown)
                doubtful.append(QStringLiteral("…"));
        }
        if (finished)
            break;
    }
    if (count == 0) {
        QApplication::beep();
        return;
    }

    writeRecord();
    CmdAdd2->setEnabled(false);
    if (finished) {
        // As after the last F10, but the transport stays: the user is to
        // listen to the result, and the jump back takes lines back.
        stop();
        CmdAdd->setEnabled(false);
        setLine(Label1, timing.lineText(timing.LineCount - 1));
        setLine(Label2, timing.lineText(timing.LineCount));
        setLine(Label3, timing.lineText(timing.LineCount + 1));
        setTextColour(Label2, kBlack);
        CmdFinish->setEnabled(true);
        CmdFinish->setFocus(Qt::OtherFocusReason);
    } else {
        CmdAdd->setEnabled(true);
        if (CmdAdd->isVisibleTo(this))
            CmdAdd->setFocus();
        ShowLines();
        setTextColour(Label2, kGrey);
    }
    showMarksOnStrip();
    CmdBackStep->setEnabled(!timing.holdsMarks());
    updateAutoAlign();

    QString text = QStringLiteral("已按语音对齐%1行，请逐条校对。").arg(count);
    if (!doubtful.isEmpty())
        text += QLatin1Char('\n') + QStringLiteral("把握较低的行：") + doubtful.join(QStringLiteral("、"));
    services_.dialogs.message(this, text, MsgIcon::Information, MsgButtons::Ok, kAppTitle);
}

void FrmSrt_2::alignmentFinished(const std::vector<speech::Placed>& placed)
{
    updateAutoAlign();
    // Marked, jumped or edited meanwhile: the result no longer fits.
    if (alignedFrom() == alignRequest_)
        placeAligned(placed);
}

} // namespace velmora
