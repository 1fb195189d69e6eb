// The file types of the subtitle save dialogs: which type a dialog's answer
// means and the name it is written under.
#include "formats/savetypes.h"

#include <QTest>

using namespace velmora;

class TestSaveTypes : public QObject {
    Q_OBJECT
private slots:
    // The order of the filters fixes each type's index: GBK SRT 0, UTF-8 SRT 1, WebVTT 2, LRC 3
    // and ASS 4. These are the numbers a dialog's answer carries.
    void theTypesInOrder()
    {
        QStringList filters;
        for (const SubtitleSaveType& t : subtitleSaveTypes())
            filters << t.filter;
        QCOMPARE(filters, (QStringList{"SRT字幕文件 GBK (*.srt)|*.srt", "SRT字幕文件 UTF-8 (*.srt)|*.srt",
                                       "WebVTT字幕文件 (*.vtt)|*.vtt", "LRC歌词文件 (*.lrc)|*.lrc",
                                       "ASS字幕文件 (*.ass)|*.ass"}));
        // The combined filter joins the entries with one more bar, since each entry already holds
        // its label and its pattern split by a bar.
        QCOMPARE(subtitleSaveTypesFilter(), filters.join(QLatin1Char('|')));
        QCOMPARE(subtitleSaveTypeIndex(SubtitleFormat::Srt, SrtEncoding::Utf8), 1);
        // The encoding only chooses between the two SRT types; for LRC it is ignored and the index
        // is 3.
        QCOMPARE(subtitleSaveTypeIndex(SubtitleFormat::Lrc, SrtEncoding::Utf8), 3);
    }

    void answerOfTheDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("written");
        // Each row gives the typed name, the type chosen in the dialog, the type the answer
        // resolves to, and the name written.
        QTest::newRow("no extension: the type's") << "/x/a" << 3 << 3 << "/x/a.lrc";
        QTest::newRow("trailing dot filled in") << "/x/a." << 2 << 2 << "/x/a.vtt";
        // A known typed extension overrides the chosen type. A typed .srt leaves an SRT choice as
        // it is, and otherwise picks the SRT type of the remembered encoding.
        QTest::newRow("typed .vtt beats SRT") << "/x/a.vtt" << 1 << 2 << "/x/a.vtt";
        QTest::newRow("typed .srt keeps the UTF-8 SRT type") << "/x/a.srt" << 1 << 1 << "/x/a.srt";
        QTest::newRow("typed .SRT with the ASS type: SRT in GBK") << "/x/a.SRT" << 4 << 0 << "/x/a.SRT";
        QTest::newRow("unknown extension: the type, name kept") << "/x/a.txt" << 3 << 3 << "/x/a.txt";
        QTest::newRow("dot in the folder only") << "/x.ass/a" << 2 << 2 << "/x.ass/a.vtt";
        // An index past the last type falls back to type 0, whose .srt extension is then added to
        // the bare name.
        QTest::newRow("type out of range") << "/x/a" << 7 << 0 << "/x/a.srt";
        QTest::newRow("typed .srt with the LRC type, UTF-8 remembered") << "/x/a.srt" << 3 << 1 << "/x/a.srt";
    }

    void answerOfTheDialog()
    {
        QFETCH(QString, typed);
        QFETCH(int, chosen);
        QFETCH(int, type);
        QFETCH(QString, written);
        // UTF-8 remembered for SRT only in the row that says so.
        const bool utf8 = QByteArray(QTest::currentDataTag()).contains("UTF-8 remembered");
        // The resolved type is passed on to withSaveTypeExtension, so both calls are checked in
        // the order a save uses them.
        QCOMPARE(subtitleSaveTypeOf(typed, chosen, utf8 ? SrtEncoding::Utf8 : SrtEncoding::Gbk), type);
        QCOMPARE(withSaveTypeExtension(typed, type), written);
    }
};

QTEST_GUILESS_MAIN(TestSaveTypes)
#include "test_savetypes.moc"
