#pragma once
#include "formats/srtrules.h"
#include "review/reviewdocument.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>

namespace velmora {

// The review document as a table. Qt::DisplayRole is the text a person reads
// (and a screen reader says); the problems come from the rules on each ask,
// never from a stored copy (the overlaps from an index each change keeps up
// to date).
class ReviewTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        NumberColumn,
        StartColumn,
        EndColumn,
        DurationColumn,
        LengthColumn,
        SpeedColumn,
        GapColumn,
        TextColumn,
        ProblemsColumn,
        ColumnCount
    };
    enum Role {
        ProblemsRole = Qt::UserRole + 1, // QStringList: each problem's text
        ProblemKindsRole, // QList<int>: each problem's ProblemKind
        FlaggedRole, // bool: the row has a problem
        StartMsRole, // qint64
        EndMsRole, // qint64
        PlayingRole, // bool: the entry under the play position
    };

    explicit ReviewTableModel(ReviewDocument* document, QObject* parent = nullptr);

    ReviewDocument* document() const { return doc_; }
    const ReviewLimits& limits() const { return limits_; }
    // Every row's problems may change: the problem-bearing columns of all
    // rows are announced.
    void setLimits(const ReviewLimits& limits);
    qsizetype playingRow() const { return playingRow_; }
    // The speech found in the media (empty: none known): stretches no entry
    // shows are flagged on the entry after them.
    void setSpeech(std::vector<SpeechSpan> speech);
    const std::vector<SpeechSpan>& speech() const { return speech_; }
    // The speech without a subtitle flagged on `row`.
    std::vector<SpeechSpan> speechWithout(qsizetype row) const;
    void setPlayingRow(qsizetype row);

    QList<Problem> problems(qsizetype row) const;
    bool isFlagged(qsizetype row) const;
    // Announces the row as changed (a filter over the model asks it again).
    void refreshRow(qsizetype row);
    // The tint of a flagged row.
    static QColor flaggedTint();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Start and end as "hh:mm:ss,mmm" ('.' taken too) and the text; each a
    // change on the document. A time that does not read is refused (false).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    void rowsTouched(qsizetype first, qsizetype last);
    // Rows came or went: numbers and overlaps anywhere may differ.
    void reshaped();
    void everyRowChanged();
    void announceRows(qsizetype from, qsizetype to);
    // The number the 序号 column shows for a row.
    qint64 numberOf(qsizetype row) const { return row + 1; }
    QString displayText(qsizetype row, int column) const;
    QString problemsToolTip(qsizetype row) const;
    QString headerToolTip(int section) const;
    void forgetProblems() const;
    const OverlapIndex& overlaps() const;
    const std::vector<UncoveredSpeech>& uncovered() const;
    // After a change of times: the rows whose speech flag came or went.
    void announceSpeechFlags();

    QPointer<ReviewDocument> doc_;
    ReviewLimits limits_ = adultChineseLimits();
    mutable qsizetype problemsRow_ = -1;
    mutable QList<Problem> rowProblems_;
    qsizetype playingRow_ = -1;
    // Every row's overlaps, kept up to date change by change; rebuilt when
    // rows come or go.
    mutable OverlapIndex overlaps_;
    mutable bool overlapsStale_ = true;
    std::vector<SpeechSpan> speech_;
    // The speech each row is flagged with, by row; worked out again after
    // each change (a moved entry may uncover speech far from itself).
    mutable std::vector<UncoveredSpeech> uncovered_;
    mutable bool uncoveredStale_ = true;
    int batchDepth_ = 0;
    bool everyRowPending_ = false; // announced when the batch ends
};

} // namespace velmora
