#pragma once
// A review document's file and journal in a folder of their own, for the
// document's unit tests. Header only: the review library links only where
// it is used.
#include "review/reviewdocument.h"
#include "tests/support/files.h"

#include <QList>
#include <QTemporaryDir>
#include <QTest>

namespace velmora::test {

struct ReviewFixture {
    QTemporaryDir dir;
    QString srt = dir.filePath("a.srt");
    QString journal = dir.filePath("review.journal");

    explicit ReviewFixture(const QByteArray& bytes) { QVERIFY(writeAll(srt, bytes)); }
    void open(ReviewDocument& doc, bool withJournal = true)
    {
        QCOMPARE(doc.open(srt), SrtReadStatus::Ok);
        if (withJournal)
            doc.setJournalPath(journal);
    }
};

inline QList<SrtEntry> entriesOf(const ReviewDocument& doc)
{
    return QList<SrtEntry>(doc.document().entries.begin(), doc.document().entries.end());
}

} // namespace velmora::test
