#pragma once
#include "formats/srttools.h"
#include "review/shiftdialog.h"

#include <QObject>
#include <optional>
#include <vector>

class QWidget;

namespace velmora {

class Dialogs;
class MediaPlayer;
class PeakStore;
class ReviewDocument;
class ReviewView;

// The tools under the table: each turns the selection (and the play
// position, where a tool uses it) into one change of the document, and says
// what it did.
class EntryTools final : public QObject {
    Q_OBJECT
public:
    // `form` is the dialogs' parent and this object's owner.
    EntryTools(ReviewDocument& document, MediaPlayer& player, ReviewView& view, Dialogs& dialogs, QWidget* form);

    // The rows a tool works on: the selected ones when there are several,
    // otherwise none (meaning all).
    std::vector<qsizetype> toolRows() const;

    // One fix on the selected rows (several) or on all; returns how many
    // entries it changed, and says so.
    qsizetype applyFix(TimingFix fix);
    // The selected entry cut in two at the play position (or in the middle),
    // its text at the cursor of its text cell (or as splitText decides).
    bool splitSelected();
    // The selected entry joined with the next.
    bool mergeSelected();
    // An empty entry after the selected one, its text cell opened.
    bool insertAfterSelected();
    // Every selected entry removed.
    bool deleteSelected();
    // "按语音调整": the starts and ends of the selected rows (several) or of
    // all moved onto the speech in `levels` (speechAdjustment) as one step;
    // returns how many marks moved, and says so.
    qsizetype adjustToSpeech(const PeakStore& levels);
    // "整体平移…": asks for the offset and the entries, then shifts them.
    void shiftDialog();
    // Moves the entries of `scope` by `offsetMs` as one step; a time that
    // would fall before zero refuses the whole shift and says so.
    bool shiftBy(qint64 offsetMs, ShiftScope scope);
    // "以当前位置对齐": the selected entry should start at the play position.
    // The first such point shifts every entry; a later point on another
    // entry stretches every time linearly so that the earlier point stays.
    // The offset or factor is shown and asked about first.
    bool alignToPlayPosition();

private:
    ReviewDocument& document_;
    MediaPlayer& player_;
    ReviewView& view_;
    Dialogs& dialogs_;
    QWidget* form_;
    // The last point of 以当前位置对齐: the entry and the start it was given.
    struct SyncPoint {
        qsizetype row = -1;
        qint64 startMs = 0;
    };
    std::optional<SyncPoint> syncPoint_;
};

} // namespace velmora
