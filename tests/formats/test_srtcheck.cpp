/*
 * Feeds small SRT byte strings to srtProblems and checks what it reports. Each row gives the
 * bytes, whether time order is also checked (SrtOrder::InOrder, else SrtOrder::Any), and the one
 * message expected, empty for a file that must pass. findsEachFault fetches these three by the
 * column names the data function sets, so the two must match.
 */
#include "tests/support/srtcheck.h"

#include <QtTest>

using namespace velmora::test;

// The checker the end-to-end tests run on every SRT file the program writes:
// it must find each fault a strict reader trips over, and pass good files.
class TestSrtCheck : public QObject {
    Q_OBJECT
private slots:
    void findsEachFault_data()
    {
        QTest::addColumn<QByteArray>("srt");
        QTest::addColumn<bool>("inOrder");
        QTest::addColumn<QString>("problem"); // empty: a good file
        // A whole one-entry file ending in its empty line; later rows append a second entry to it
        // or cut its end off.
        const QByteArray one = "1\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n";
        QTest::newRow("good") << one + "2\r\n00:00:02,000 --> 00:00:03,000\r\nb\r\nc\r\n\r\n" << true << QString();
        QTest::newRow("empty file") << QByteArray() << true << QString();
        // The first three bytes are the UTF-8 byte-order mark.
        QTest::newRow("LF, UTF-8 with a mark") << QByteArray("\xEF\xBB\xBF"
                                                             "1\n00:00:01,000 --> 00:00:02,000\n\xE6\x97\xA9\n\n")
                                               << true << QString();
        QTest::newRow("an empty text line") << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\n\r\n\r\n"
                                                          "2\r\n00:00:03,000 --> 00:00:04,000\r\nb\r\n\r\n")
                                            << true << QString();
        QTest::newRow("dot before milliseconds") << QByteArray("1\r\n00:00:01.000 --> 00:00:02.000\r\na\r\n\r\n")
                                                 << false << QStringLiteral("line 1: \"1\" where entry 1 should start");
        QTest::newRow("numbered from 2") << QByteArray("2\r\n00:00:01,000 --> 00:00:02,000\r\na\r\n\r\n") << false
                                         << QStringLiteral("entry 1 is numbered 2");
        QTest::newRow("backwards") << QByteArray("1\r\n00:00:02,000 --> 00:00:01,999\r\na\r\n\r\n") << false
                                   << QStringLiteral("entry 1 ends before it starts");
        // left(size - 2) drops one's last CR LF, so the appended CR LF leaves an empty line
        // between the text lines a and b.
        QTest::newRow("empty line inside") << one.left(one.size() - 2) + "\r\nb\r\n\r\n"
                                           << false << QStringLiteral("entry 1 has an empty line inside");
        // Entry 2 (0.5 s to 0.9 s) lies wholly before entry 1's end at 2 s and gets the same
        // message as a partial overlap.
        QTest::newRow("out of order") << one + "2\r\n00:00:00,500 --> 00:00:00,900\r\nb\r\n\r\n"
                                      << true << QStringLiteral("entry 2 starts before entry 1 ends");
        QTest::newRow("overlap") << one + "2\r\n00:00:01,500 --> 00:00:03,000\r\nb\r\n\r\n"
                                 << true << QStringLiteral("entry 2 starts before entry 1 ends");
        // Overlap is only reported when order is asked.
        QTest::newRow("overlap allowed where order is not asked")
            << one + "2\r\n00:00:01,500 --> 00:00:03,000\r\nb\r\n\r\n"
            << false << QString();
        QTest::newRow("no final line end") << QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\na") << false
                                           << QStringLiteral("no line end after the last line");
    }

    void findsEachFault()
    {
        QFETCH(QByteArray, srt);
        QFETCH(bool, inOrder);
        QFETCH(QString, problem);
        const QStringList found = srtProblems(srt, inOrder ? SrtOrder::InOrder : SrtOrder::Any);
        // A good row needs an exactly empty list, so any extra message fails it; a bad row only
        // needs its message among those found, and prints them all when it is missing.
        if (problem.isEmpty())
            QCOMPARE(found, QStringList());
        else
            QVERIFY2(found.contains(problem), qPrintable(found.join(QLatin1String("; "))));
    }
};

QTEST_GUILESS_MAIN(TestSrtCheck)
#include "test_srtcheck.moc"
