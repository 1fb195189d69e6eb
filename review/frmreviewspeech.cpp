// The review form's strip and the speech found in its media: the entries
// drawn on the strip, the stretches handed to the rules, and "按语音调整".
#include "review/frmreview.h"

#include "review/entrytools.h"
#include "review/reviewtablemodel.h"
#include "waveform/waveformpanel.h"

#include <QWidget>

#include <cmath>

namespace velmora {

// Hiding the strip sets its host's height to 0 instead of hiding the host, and placeStrip runs
// after the new height. On showing, showAllOnStrip then redraws every entry, because the strip was
// not updated while it was hidden.
void FrmReview::showWaveform(bool on)
{
    Waveform->setShown(on);
    stripHost_->setFixedHeight(on ? WaveformPanel::kStripHeight : 0);
    Waveform->placeStrip();
    showAllOnStrip();
}

void FrmReview::showAllOnStrip()
{
    if (!Waveform || !Waveform->isShown())
        return;
    QVector<WaveformStrip::Span> spans;
    // Entries are numbered from 1, so index 4 is drawn as 5. Unreadable entries are skipped
    // without renumbering, which keeps each number matching its row.
    spans.reserve(document.count());
    for (qsizetype i = 0; i < document.count(); ++i) {
        const SrtEntry& e = document.entry(i);
        if (!e.unreadable)
            spans.append({e.startMs / 1000.0, e.endMs / 1000.0, int(i + 1)});
    }
    Waveform->strip()->setTimedLines(std::move(spans));
}

void FrmReview::updateStrip(qsizetype first, qsizetype last)
{
    if (!Waveform || !Waveform->isShown())
        return;
    // The strip takes one line quickly, several only as a whole new list.
    if (last > first) {
        showAllOnStrip();
        return;
    }
    // Reached only for a single row, or none when last < first. The bound on the count lets a row
    // that no longer exists be skipped.
    for (qsizetype i = first; i <= last && i < document.count(); ++i) {
        const SrtEntry& e = document.entry(i);
        if (!e.unreadable)
            Waveform->strip()->putTimedLine({e.startMs / 1000.0, e.endMs / 1000.0, int(i + 1)});
    }
}

// ---- the speech ---------------------------------------------------------------

void FrmReview::wireSpeech()
{
    // The rules and 按语音调整 want the speech, strip or no strip.
    Waveform->setWantsStretches(true);
    connect(Waveform, &WaveformPanel::stretchesFound, this, &FrmReview::takeSpeech);
    // Completed and Cancelled leave the note unchanged. After a completed search, takeSpeech
    // clears it. The other endings leave a reason that speechWait shows on the disabled commands.
    connect(Waveform, &WaveformPanel::decodeFinished, this, [this](DecodeEnd end) {
        switch (end) {
        case DecodeEnd::Completed:
        case DecodeEnd::Cancelled:
            break;
        case DecodeEnd::NoAudio:
            speechNote_ = QStringLiteral("媒体中没有声音，无法找出语音");
            break;
        case DecodeEnd::Failed:
        case DecodeEnd::NoModule:
            speechNote_ = QStringLiteral("无法读取媒体的声音，无法找出语音");
            break;
        }
        updateButtons();
    });
}

void FrmReview::speechMedia(const QString& path)
{
    // The previous media's speech is cleared from the rules and the strip first, so nothing uses
    // it until takeSpeech hands over the new speech.
    model->setSpeech({});
    speechNote_ = QStringLiteral("正在找出媒体中的语音，找出后即可使用");
    if (Waveform->strip())
        Waveform->strip()->setSpeech({});
    Waveform->setMedia(path, 0);
}

void FrmReview::takeSpeech()
{
    const std::vector<speech::Stretch>* stretches = Waveform->stretches();
    if (!stretches)
        return;
    std::vector<SpeechSpan> spans;
    std::vector<std::pair<double, double>> shown;
    spans.reserve(stretches->size());
    shown.reserve(stretches->size());
    for (const speech::Stretch& s : *stretches) {
        // The voice itself, without the run-on a subtitle's end may take.
        spans.push_back({std::llround(s.start * 1000), std::llround(s.voiceEnd * 1000)});
        shown.emplace_back(s.start, s.voiceEnd);
    }
    model->setSpeech(std::move(spans));
    if (Waveform->strip())
        Waveform->strip()->setSpeech(std::move(shown));
    speechNote_.clear();
    updateButtons();
}

bool FrmReview::speechKnown() const { return hasMedia() && Waveform->stretches() && !Waveform->isDecoding(); }

QString FrmReview::speechWait() const
{
    if (!hasMedia())
        return QStringLiteral("请先打开音、视频文件");
    if (speechKnown())
        return {};
    // Until a note is set, this gives the same waiting message that speechMedia sets.
    return speechNote_.isEmpty() ? QStringLiteral("正在找出媒体中的语音，找出后即可使用") : speechNote_;
}

qsizetype FrmReview::adjustToSpeech()
{
    if (!speechKnown() || document.count() == 0)
        return 0;
    return tools->adjustToSpeech(Waveform->store());
}

} // namespace velmora
