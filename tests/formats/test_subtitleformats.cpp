// The format registry and the WebVTT, LRC and ASS readers and writers, on
// files written by hand from each format's rules.
#include "formats/ass.h"
#include "formats/lrc.h"
#include "formats/subtitleformat.h"
#include "formats/webvtt.h"
#include "subtitletest.h"
#include "testutil.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;
using namespace velmora::formats_test;

// These let SubtitleFormat and std::optional<ImportEncoding> be stored in QTest data columns and
// fetched with QFETCH.
Q_DECLARE_METATYPE(velmora::SubtitleFormat)
Q_DECLARE_METATYPE(std::optional<velmora::ImportEncoding>)

namespace {

// Takes the literal's bytes as they are, so the Chinese text in the rows reaches the readers in
// the source file's own encoding of it.
QByteArray utf8(const char* text) { return QByteArray(text); }

// The rows below write these descriptions as "start-end|text|settings" in milliseconds, or
// "unreadable|text" for a block that is no cue.
QStringList entriesOf(const SubtitleReadResult& r) { return describeEntries(r.file.document.entries); }

// A hand-written WebVTT file that uses everything the format keeps: header
// lines, a STYLE and a NOTE block, a cue identifier, cue settings, short times.
const QByteArray kRichVtt = utf8("WEBVTT - 示例\n"
                                 "Kind: captions\n"
                                 "\n"
                                 "STYLE\n"
                                 "::cue { color: yellow }\n"
                                 "\n"
                                 "NOTE 这是注释\n"
                                 "两行\n"
                                 "\n"
                                 "intro\n"
                                 "00:01.000 --> 00:02.500 align:start position:10%\n"
                                 "早上好\n"
                                 "第二行\n"
                                 "\n"
                                 "00:03.000 --> 00:04.000\n"
                                 "Hi\n");

} // namespace

// Besides the readers and writers, the slots cover the save format, the write encoding, the losses
// reported before a write, the kept parts after edits, and reads and saves through real files in a
// temporary folder.
class TestSubtitleFormats : public QObject {
    Q_OBJECT
private slots:
    // Every list is compared in registry order SRT, WebVTT, LRC, ASS, so adding or moving a format
    // changes each expected list here and both filters.
    void registryListsEveryFormat()
    {
        const std::vector<SubtitleFormatInfo>& formats = subtitleFormats();
        QStringList filters, mimes, names;
        QList<bool> readable;
        for (const SubtitleFormatInfo& f : formats) {
            filters << f.filter;
            mimes << f.mimeType;
            names << f.extensions.join(QLatin1Char(','));
            readable << f.canRead;
        }
        QCOMPARE(filters, QStringList({QStringLiteral("SRT字幕文件 (*.srt)"), QStringLiteral("WebVTT字幕文件 (*.vtt)"),
                                       QStringLiteral("LRC歌词文件 (*.lrc)"), QStringLiteral("ASS字幕文件 (*.ass)")}));
        // Debian's shared-mime-info has no type for LRC, and none is invented.
        QCOMPARE(mimes, QStringList({QStringLiteral("application/x-subrip"), QStringLiteral("text/vtt"), QString(),
                                     QStringLiteral("text/x-ssa")}));
        QCOMPARE(names, QStringList({QStringLiteral("srt"), QStringLiteral("vtt"), QStringLiteral("lrc"),
                                     QStringLiteral("ass")}));
        // ASS is written but not read, which is why it is absent from the open filter below.
        QCOMPARE(readable, QList<bool>({true, true, true, false}));
        // The save filter pairs each format's label with its pattern, all joined by '|'.
        QCOMPARE(subtitleSaveFilter(), QStringLiteral("SRT字幕文件 (*.srt)|*.srt|WebVTT字幕文件 (*.vtt)|*.vtt|"
                                                      "LRC歌词文件 (*.lrc)|*.lrc|ASS字幕文件 (*.ass)|*.ass"));
        // The open filter leads with one entry for every readable format, lists only those, and
        // ends with an entry for all files.
        QCOMPARE(subtitleOpenFilter(), QStringLiteral("所有字幕文件 (*.srt *.vtt *.lrc)|*.srt;*.vtt;*.lrc|"
                                                      "SRT字幕文件 (*.srt)|*.srt|WebVTT字幕文件 (*.vtt)|*.vtt|"
                                                      "LRC歌词文件 (*.lrc)|*.lrc|所有文件 (*)|*"));
    }

    // A known extension typed in the name, in any case, wins over the chosen file type; otherwise
    // the type's index picks the format in registry order.
    void saveFormatFollowsTypedExtension_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("fileType");
        QTest::addColumn<SubtitleFormat>("expected");
        QTest::newRow("typed .vtt beats the SRT type") << QStringLiteral("/x/a.vtt") << 0 << SubtitleFormat::WebVtt;
        QTest::newRow("typed .LRC in capitals") << QStringLiteral("/x/a.LRC") << 0 << SubtitleFormat::Lrc;
        QTest::newRow("no extension: the type") << QStringLiteral("/x/a") << 3 << SubtitleFormat::Ass;
        QTest::newRow("unknown extension: the type") << QStringLiteral("/x/a.txt") << 1 << SubtitleFormat::WebVtt;
        // Only the last path part's extension counts, and "a" has none, so index 2, LRC, is used.
        QTest::newRow("dot in the folder only") << QStringLiteral("/x.vtt/a") << 2 << SubtitleFormat::Lrc;
        // Index 9 is past the four formats and falls back to SRT.
        QTest::newRow("type out of range: SRT") << QStringLiteral("/x/a") << 9 << SubtitleFormat::Srt;
    }

    void saveFormatFollowsTypedExtension()
    {
        QFETCH(QString, fileName);
        QFETCH(int, fileType);
        QFETCH(SubtitleFormat, expected);
        QCOMPARE(subtitleFormatOfSave(fileName, fileType), expected);
    }

    // ids holds one identifier per entry, empty where the cue had none; blocks gives each STYLE or
    // NOTE with the index of the entry it comes before.
    void vttReads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("blocks"); // "before entry: text"
        // Short times are minutes and seconds: 00:02.500 reads as 2500 ms. The settings stay as
        // the entry's tail with their leading space, both blocks come before entry 0, and the
        // header lines become no entry.
        QTest::newRow("identifier, settings, STYLE and NOTE")
            << kRichVtt
            << QStringList{QStringLiteral("1000-2500|早上好\n第二行| align:start position:10%"),
                           QStringLiteral("3000-4000|Hi|")}
            << QStringList{QStringLiteral("intro"), QString()}
            << QStringList{QStringLiteral("0: STYLE\n::cue { color: yellow }"),
                           QStringLiteral("0: NOTE 这是注释\n两行")};
        // 01:00:01.250 reads as 3,601,250 ms. B's time line follows A's text with no empty line
        // and still starts a cue, and the NOTE between B and C is recorded before entry 2.
        QTest::newRow("hours, CR LF, a cue run into the next, NOTE between cues")
            << utf8("WEBVTT\r\n\r\n01:00:00.000 --> 01:00:01.250\r\nA\r\n00:00:05.000 --> 00:00:06.000 line:0\r\nB\r\n"
                    "\r\nNOTE mid\r\n\r\n00:00:07.000 --> 00:00:08.000\r\nC\r\n\r\n")
            << QStringList{QStringLiteral("3600000-3601250|A|"), QStringLiteral("5000-6000|B| line:0"),
                           QStringLiteral("7000-8000|C|")}
            << QStringList{QString(), QString(), QString()} << QStringList{QStringLiteral("2: NOTE mid")};
        // "00:02" lacks milliseconds, so that block and the junk line become unreadable entries
        // holding their raw text, while the file is still read and the good cue after them kept.
        QTest::newRow("a block that is no cue is kept as unreadable")
            << utf8("WEBVTT\n\njunk line\n\n00:01.000 --> 00:02\nbroken\n\n00:03.000 --> 00:04.000\nX\n")
            << QStringList{QStringLiteral("unreadable|junk line"),
                           QStringLiteral("unreadable|00:01.000 --> 00:02\nbroken"), QStringLiteral("3000-4000|X|")}
            << QStringList{QString(), QString(), QString()} << QStringList{};
        // The mark before the signature is skipped, and a cue with no text lines gives an entry
        // with empty text.
        QTest::newRow("byte-order mark, a cue with no text")
            << utf8("\xEF\xBB\xBFWEBVTT\n\n00:00:01.000 --> 00:00:02.000\n\n00:00:03.000 --> 00:00:04.000\nY\n")
            << QStringList{QStringLiteral("1000-2000||"), QStringLiteral("3000-4000|Y|")}
            << QStringList{QString(), QString()} << QStringList{};
    }

    void vttReads()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, blocks);
        const SubtitleReadResult r = parseVtt(bytes);
        QCOMPARE(r.status, SrtReadStatus::Ok);
        QCOMPARE(entriesOf(r), entries);
        QCOMPARE(QStringList(r.file.kept.cueIds.begin(), r.file.kept.cueIds.end()), ids);
        QStringList gotBlocks;
        for (const VttBlock& b : r.file.kept.vttBlocks)
            gotBlocks << QStringLiteral("%1: %2").arg(b.beforeEntry).arg(b.text);
        QCOMPARE(gotBlocks, blocks);
        QCOMPARE(r.file.kept.format, SubtitleFormat::WebVtt);
    }

    // Each row must give NotSrt: the signature must be the very first bytes and not run into more
    // letters, and a NUL byte refuses the file.
    void vttRefusesOtherFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("an SRT file") << dictationSrtFile();
        QTest::newRow("signature run on") << utf8("WEBVTTX\n\n00:01.000 --> 00:02.000\nA\n");
        QTest::newRow("signature not first") << utf8("\nWEBVTT\n\n00:01.000 --> 00:02.000\nA\n");
        // The length 9 is given because the literal holds a NUL, at which the plain char pointer
        // constructor would stop.
        QTest::newRow("binary") << QByteArray("WEBVTT\n\0\n", 9);
    }

    void vttRefusesOtherFiles()
    {
        QFETCH(QByteArray, bytes);
        const SubtitleReadResult r = parseVtt(bytes);
        QCOMPARE(r.status, SrtReadStatus::NotSrt);
        QVERIFY(r.file.document.entries.empty());
    }

    // Each row must be written back byte for byte: CR LF ends, a NOTE at the end followed by an
    // empty line, a byte-order mark, a numeric cue identifier and short times.
    void vttWritesBackWhatItRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("identifier, settings, STYLE and NOTE") << kRichVtt;
        QTest::newRow("hours, CR LF, ends with an empty line")
            << utf8("WEBVTT\r\n\r\n00:00:01.000 --> 00:00:02.000 line:90%\r\nA\r\n\r\n"
                    "NOTE 末尾\r\n\r\n");
        QTest::newRow("byte-order mark kept") << utf8("\xEF\xBB\xBFWEBVTT\n\n1\n00:01.500 --> 00:02.000\nB\n");
    }

    void vttWritesBackWhatItRead()
    {
        QFETCH(QByteArray, bytes);
        const SubtitleReadResult r = parseVtt(bytes);
        QCOMPARE(r.status, SrtReadStatus::Ok);
        // The writer reproduces the input exactly, and saving WebVTT as WebVTT reports nothing
        // lost.
        QCOMPARE(writeSubtitle(SubtitleFormat::WebVtt, r.file), bytes);
        QCOMPARE(subtitleLosses(SubtitleFormat::WebVtt, r.file), QStringList());
    }

    // tags lists the kept header tags as name=value in file order, the offset among them; offset
    // is the signed offset in milliseconds, kept for the writer.
    void lrcReads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("tags");
        // With [offset:+500], [00:01.50] gives 1500 - 500 = 1000 ms, and the chorus tags at 4 s
        // and 20 s give 3500 and 19500; the last lyric, with no later tag and no length tag, runs
        // 5000 ms to 24500.
        QTest::addColumn<qint64>("offset");
        // The offset is taken off every time tag; a lyric with two tags is
        // there twice; the empty tag ends the chorus.
        QTest::newRow("tags, offset, two time tags on a line, empty tag")
            << utf8("[ti:晴天]\n[ar:歌手]\n[al:专辑]\n[by:制作者]\n[offset:+500]\n"
                    "[00:01.50]第一句\n[00:04.00][00:20.00]副歌\n[00:07.25]\n[00:10.00]第三句\n")
            << QStringList{QStringLiteral("1000-3500|第一句|"), QStringLiteral("3500-6750|副歌|"),
                           QStringLiteral("9500-19500|第三句|"), QStringLiteral("19500-24500|副歌|")}
            << QStringList{QStringLiteral("ti=晴天"), QStringLiteral("ar=歌手"), QStringLiteral("al=专辑"),
                           QStringLiteral("by=制作者"), QStringLiteral("offset=+500")}
            << qint64(500);
        // Two lyrics at one time join into one entry with a line break. One fraction digit is
        // tenths (02.5 is 2500 ms), a colon before the fraction gives hundredths (03:40 is 3400
        // ms) and three digits are milliseconds (01:02.345 is 62345 ms).
        QTest::newRow("same time is one entry; time tag forms; CR LF")
            << utf8("[00:01]Hello\r\n[00:01]你好\r\n[00:02.5]x\r\n[00:03:40]y\r\n[01:02.345]z\r\n[01:05.00]\r\n")
            << QStringList{QStringLiteral("1000-2500|Hello\n你好|"), QStringLiteral("2500-3400|x|"),
                           QStringLiteral("3400-62345|y|"), QStringLiteral("62345-65000|z|")}
            << QStringList{} << qint64(0);
        // A length tag of 30 s ends the last lyric at 30000 ms.
        QTest::newRow("length ends the last lyric")
            << utf8("[length:00:30.00]\n[00:10.00]last\n") << QStringList{QStringLiteral("10000-30000|last|")}
            << QStringList{QStringLiteral("length=00:30.00")} << qint64(0);
        // The offset is signed: -1000 moves [00:05.00] to 6000 ms. Lines are sorted by time, and a
        // lyric of only blanks ends a at 3000 ms as an empty tag would.
        QTest::newRow("negative offset, out of order lines, blank lyric ends")
            << utf8("[offset:-1000]\n[00:05.00]b\n[00:01.00]a\n[00:02.00]   \n[00:07.00]\n")
            << QStringList{QStringLiteral("2000-3000|a|"), QStringLiteral("6000-8000|b|")}
            << QStringList{QStringLiteral("offset=-1000")} << qint64(-1000);
        // kZaoShangHao's GBK bytes read back as 早上好 although parseLrc is given no encoding.
        QTest::newRow("GBK file") << "[00:01.00]" + kZaoShangHao + "\r\n[00:02.00]\r\n"
                                  << QStringList{QStringLiteral("1000-2000|早上好|")} << QStringList{} << qint64(0);
    }

    void lrcReads()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, tags);
        QFETCH(qint64, offset);
        const SubtitleReadResult r = parseLrc(bytes);
        QCOMPARE(r.status, SrtReadStatus::Ok);
        QCOMPARE(entriesOf(r), entries);
        QStringList gotTags;
        for (const LrcTag& t : r.file.kept.lrcTags)
            gotTags << t.name + QLatin1Char('=') + t.value;
        QCOMPARE(gotTags, tags);
        QCOMPARE(r.file.kept.lrcOffsetMs, offset);
    }

    // A file is LRC only with at least one valid time tag: plain text, header tags alone or 75
    // seconds each give NotSrt.
    void lrcRefusesOtherFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("an SRT file") << dictationSrtFile();
        QTest::newRow("plain text") << utf8("早上好\n[not a tag\n");
        QTest::newRow("tags only") << utf8("[ti:标题]\n[ar:歌手]\n");
        QTest::newRow("seconds past 59") << utf8("[00:75.00]x\n");
    }

    void lrcRefusesOtherFiles()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(parseLrc(bytes).status, SrtReadStatus::NotSrt);
    }

    void lrcRefusesALyricTaggedPastItsSize()
    {
        // 20,000 tags on a lyric of 100 KB would make 2 GB of entry text.
        QByteArray tags;
        // Tag i is [mm:ss.00] with i / 60 minutes and i % 60 seconds, so the first four are 00:00
        // to 00:03, ten bytes each.
        for (int i = 0; i < 20000; ++i)
            tags += QStringLiteral("[%1:%2.00]")
                        .arg(i / 60, 2, 10, QLatin1Char('0'))
                        .arg(i % 60, 2, 10, QLatin1Char('0'))
                        .toLatin1();
        const QByteArray lyric(100000, 'x');
        // Every tag repeats the 100,000-byte lyric, so the reader reports TooLarge instead of
        // building the entries.
        QCOMPARE(parseLrc(tags + lyric + "\n").status, SrtReadStatus::TooLarge);
        // A chorus tagged a few times is read.
        const SubtitleReadResult chorus = parseLrc(tags.left(40) + lyric + "\n");
        QCOMPARE(chorus.status, SrtReadStatus::Ok);
        // tags.left(40) keeps exactly the first four ten-byte tags, hence four entries.
        QCOMPARE(chorus.file.document.entries.size(), size_t(4));
    }

    void lrcWrites_data()
    {
        QTest::addColumn<std::vector<SrtEntry>>("entries");
        QTest::addColumn<QByteArray>("expected");
        // An end equal to the next start needs no tag; 0.8 s before it is far;
        // the last entry always gets one. Lines are joined with a blank.
        QTest::newRow("far ends and the last get an empty tag")
            << std::vector<SrtEntry>{subtitleEntry(1000, 3000, QStringLiteral("第一句")),
                                     subtitleEntry(3000, 5200, QStringLiteral("两行\n歌词")),
                                     subtitleEntry(6000, 8004, QStringLiteral("末句"))}
            << utf8("[00:01.00]第一句\r\n[00:03.00]两行 歌词\r\n[00:05.20]\r\n[00:06.00]末句\r\n[00:08.00]\r\n");
        // a ends 305 ms before b starts, close enough that no empty tag is written and a ends at
        // b's start; with the 800 ms gap above counted as far, the limit lies above 305 ms and at
        // most at 800 ms. 1004 ms rounds to 01.00 and 3005 ms up to 03.01.
        QTest::newRow("a near end moves to the next start; times round to hundredths")
            << std::vector<SrtEntry>{subtitleEntry(1004, 2700, QStringLiteral("a")),
                                     subtitleEntry(3005, 4000, QStringLiteral("b"))}
            << utf8("[00:01.00]a\r\n[00:03.01]b\r\n[00:04.00]\r\n");
        // 6,000,000 ms is 100 minutes, written with three minute digits; the entry with empty text
        // gets no line.
        QTest::newRow("minutes past 99; empty and unreadable entries left out")
            << std::vector<SrtEntry>{subtitleEntry(0, 1000, QString()),
                                     subtitleEntry(6000000, 6001000, QStringLiteral("c"))}
            << utf8("[100:00.00]c\r\n[100:01.00]\r\n");
    }

    void lrcWrites()
    {
        QFETCH(std::vector<SrtEntry>, entries);
        QFETCH(QByteArray, expected);
        // Fresh entries are written with CR LF ends, unlike the read-back test below, which keeps
        // the source's LF.
        QCOMPARE(writeSubtitle(SubtitleFormat::Lrc, subtitleFileOf(entries)), expected);
    }

    void lrcWritesBackTagsAndOffset()
    {
        const QByteArray source = utf8("[ti:晴天]\n[offset:+500]\n[00:01.50]第一句\n[00:04.00]副歌\n[00:07.25]\n");
        const SubtitleReadResult r = parseLrc(source);
        QCOMPARE(r.status, SrtReadStatus::Ok);
        // Byte equality means the tags stay in place, the +500 offset is added back to each time
        // and the source's LF ends are kept.
        QCOMPARE(writeSubtitle(SubtitleFormat::Lrc, r.file), source);
    }

    // own is the document's encoding, asked the encoding chosen in the options, empty when none
    // was; losses counts the messages for the write.
    void encodingOfTheWrite_data()
    {
        QTest::addColumn<SubtitleFormat>("format");
        QTest::addColumn<ImportEncoding>("own");
        QTest::addColumn<std::optional<ImportEncoding>>("asked");
        QTest::addColumn<QByteArray>("expectedStart");
        QTest::addColumn<int>("losses");
        const std::optional<ImportEncoding> none;
        const QByteArray lrc = "[00:01.00]";
        // The LRC rows have one message: the last entry's end is an empty tag.
        QTest::newRow("LRC from a GBK SRT: UTF-8")
            << SubtitleFormat::Lrc << ImportEncoding::Gbk << none << lrc + "\xE6\x97\xA9" << 1;
        // LRC takes GBK when asked, while from a GBK document with nothing asked the row above
        // expects UTF-8 bytes.
        QTest::newRow("LRC in GBK when asked") << SubtitleFormat::Lrc << ImportEncoding::Utf8
                                               << std::optional(ImportEncoding::Gbk) << lrc + kZaoShangHao << 1;
        // WebVTT stays UTF-8 even when GBK is asked, with one message.
        QTest::newRow("WebVTT in UTF-8 although GBK is asked")
            << SubtitleFormat::WebVtt << ImportEncoding::Gbk << std::optional(ImportEncoding::Gbk) << utf8("WEBVTT")
            << 1;
        // SRT keeps the document's GBK without being asked and reports nothing.
        QTest::newRow("SRT keeps the file's GBK") << SubtitleFormat::Srt << ImportEncoding::Gbk << none
                                                  << utf8("1\r\n00:00:01,000 --> 00:00:02,000\r\n") + kZaoShangHao << 0;
        // ASS starts with the UTF-8 byte-order mark whatever the document held.
        QTest::newRow("ASS in UTF-8 with a mark")
            << SubtitleFormat::Ass << ImportEncoding::Gbk << none << utf8("\xEF\xBB\xBF[Script Info]") << 0;
    }

    void encodingOfTheWrite()
    {
        QFETCH(SubtitleFormat, format);
        QFETCH(ImportEncoding, own);
        QFETCH(std::optional<ImportEncoding>, asked);
        QFETCH(QByteArray, expectedStart);
        QFETCH(int, losses);
        SubtitleFile file = subtitleFileOf({subtitleEntry(1000, 2000, QStringLiteral("早上好"))});
        file.document.encoding = own;
        SubtitleWriteOptions options;
        options.encoding = asked;
        const QByteArray bytes = writeSubtitle(format, file, options);
        // On failure the first 40 bytes are printed in hex.
        QVERIFY2(bytes.startsWith(expectedStart), bytes.left(40).toHex(' ').constData());
        QCOMPARE(subtitleLosses(format, file, options).size(), losses);
    }

    void assWritesHeaderStyleAndDialogue()
    {
        SubtitleFile file = subtitleFileOf({subtitleEntry(1500, 3250, QStringLiteral("早上好\n<i>第二行</i>")),
                                            subtitleEntry(3723456, 3725000, QStringLiteral("a, b"))});
        // LF ends let the text split on '\n' into whole lines.
        file.document.lineEnd = SrtLineEnd::Lf;
        SubtitleWriteOptions options;
        options.assFontName = QStringLiteral("楷体");
        options.assFontSize = 24;
        // mid(3) skips the three-byte UTF-8 byte-order mark the ASS writer puts first.
        const QString text = QString::fromUtf8(writeSubtitle(SubtitleFormat::Ass, file, options).mid(3));
        QVERIFY(text.startsWith(QStringLiteral("[Script Info]\nScriptType: v4.00+\n")));
        const QStringList lines = text.split(QLatin1Char('\n'));
        // Returns every line starting with the given prefix, in order.
        auto starting = [&](const QString& start) {
            QStringList out;
            for (const QString& line : lines)
                if (line.startsWith(start))
                    out << line;
            return out;
        };
        // Only the font name and size come from the options; every other field of the style line
        // is expected exactly as written here.
        QCOMPARE(
            starting(QStringLiteral("Style: ")),
            QStringList{QStringLiteral("Style: Default,楷体,24,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,"
                                       "100,100,0,0,1,2,1,2,10,10,10,1")});
        // The line break becomes \N and the italic tags become {\i1} and {\i0}; 3,723,456 ms is
        // written 1:02:03.46, rounded to hundredths, and the comma in "a, b" stays because the
        // text is the last field.
        QCOMPARE(starting(QStringLiteral("Dialogue: ")),
                 QStringList(
                     {QStringLiteral("Dialogue: 0,0:00:01.50,0:00:03.25,Default,,0,0,0,,早上好\\N{\\i1}第二行{\\i0}"),
                      QStringLiteral("Dialogue: 0,1:02:03.46,1:02:05.00,Default,,0,0,0,,a, b")}));
        // Sections in their order, each after an empty line.
        QVERIFY(text.indexOf(QStringLiteral("\n\n[V4+ Styles]\n")) > 0);
        QVERIFY(text.indexOf(QStringLiteral("\n\n[Events]\nFormat: Layer, Start, End")) >
                text.indexOf(QStringLiteral("[V4+ Styles]")));
    }

    // Each row reads source in from, then writes and reads again in each format of via; expected
    // holds the entries after the last read.
    void roundTrips_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<SubtitleFormat>("from");
        QTest::addColumn<QList<SubtitleFormat>>("via");
        QTest::addColumn<QStringList>("expected");
        const QByteArray srt = utf8("1\r\n00:00:01,234 --> 00:00:03,456\r\n第一行\r\n第二行\r\n\r\n"
                                    "2\r\n00:00:03,456 --> 00:00:05,000\r\n<i>Hello</i>, world\r\n\r\n"
                                    "3\r\n00:01:10,005 --> 01:00:00,999\r\n末句\r\n\r\n");
        // SRT to WebVTT and back keeps every millisecond, hours included.
        QTest::newRow("SRT to WebVTT and back")
            << srt << SubtitleFormat::Srt << QList{SubtitleFormat::WebVtt, SubtitleFormat::Srt}
            << QStringList{QStringLiteral("1234-3456|第一行\n第二行|"),
                           QStringLiteral("3456-5000|<i>Hello</i>, world|"), QStringLiteral("70005-3600999|末句|")};
        // Hundredths, lines joined; the second ends where the third starts
        // only after its empty tag.
        QTest::newRow("SRT to LRC") << srt << SubtitleFormat::Srt << QList{SubtitleFormat::Lrc}
                                    << QStringList{QStringLiteral("1230-3460|第一行 第二行|"),
                                                   QStringLiteral("3460-5000|<i>Hello</i>, world|"),
                                                   QStringLiteral("70010-3601000|末句|")};
        // Returning to SRT does not restore the milliseconds LRC rounded away.
        QTest::newRow("SRT to LRC to SRT")
            << srt << SubtitleFormat::Srt << QList{SubtitleFormat::Lrc, SubtitleFormat::Srt}
            << QStringList{QStringLiteral("1230-3460|第一行 第二行|"), QStringLiteral("3460-5000|<i>Hello</i>, world|"),
                           QStringLiteral("70010-3601000|末句|")};
        QTest::newRow("WebVTT with settings and NOTE to WebVTT")
            << kRichVtt << SubtitleFormat::WebVtt << QList{SubtitleFormat::WebVtt}
            << QStringList{QStringLiteral("1000-2500|早上好\n第二行| align:start position:10%"),
                           QStringLiteral("3000-4000|Hi|")};
        // Passing through SRT loses the settings, and writing WebVTT again does not bring them
        // back.
        QTest::newRow("WebVTT to SRT drops the settings")
            << kRichVtt << SubtitleFormat::WebVtt << QList{SubtitleFormat::Srt, SubtitleFormat::WebVtt}
            << QStringList{QStringLiteral("1000-2500|早上好\n第二行|"), QStringLiteral("3000-4000|Hi|")};
        // b tagged at 4 s and 9 s stays two entries through WebVTT; the last one, with nothing
        // after it, ends 5000 ms later at 14000.
        QTest::newRow("LRC to WebVTT and back")
            << utf8("[ar:歌手]\n[00:01.50]a\n[00:04.00][00:09.00]b\n[00:07.25]\n") << SubtitleFormat::Lrc
            << QList{SubtitleFormat::WebVtt, SubtitleFormat::Lrc}
            << QStringList{QStringLiteral("1500-4000|a|"), QStringLiteral("4000-7250|b|"),
                           QStringLiteral("9000-14000|b|")};
    }

    void roundTrips()
    {
        QFETCH(QByteArray, source);
        QFETCH(SubtitleFormat, from);
        QFETCH(QList<SubtitleFormat>, via);
        QFETCH(QStringList, expected);
        SubtitleReadResult r = readSubtitle(from, source);
        QCOMPARE(r.status, SrtReadStatus::Ok);
        // Each step writes the current file in the next format and reads those bytes back, so the
        // kept parts carry from step to step.
        for (const SubtitleFormat format : via) {
            const QByteArray bytes = writeSubtitle(format, r.file);
            r = readSubtitle(format, bytes);
            QVERIFY2(r.status == SrtReadStatus::Ok, bytes.constData());
            QCOMPARE(r.file.kept.format, format);
            // Written again unchanged, the bytes are the same.
            QCOMPARE(writeSubtitle(format, r.file), bytes);
        }
        QCOMPARE(entriesOf(r), expected);
    }

    // Each row reads the source and asks for the losses of writing it in to; the count must match
    // words exactly.
    void lossesSaidBeforeTheWrite_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<SubtitleFormat>("from");
        QTest::addColumn<SubtitleFormat>("to");
        QTest::addColumn<QStringList>("words"); // one a message, in order
        const QByteArray srtExact =
            utf8("1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:02,000 --> 00:00:03,000\nB\n\n");
        QTest::newRow("SRT to WebVTT: nothing lost")
            << srtExact << SubtitleFormat::Srt << SubtitleFormat::WebVtt << QStringList{};
        // Entries whose ends meet the next starts lose nothing but the last end, which becomes an
        // empty tag.
        QTest::newRow("SRT to LRC: the last end only")
            << srtExact << SubtitleFormat::Srt << SubtitleFormat::Lrc << QStringList{QStringLiteral("空的时间标签")};
        // Entry 1 has two lines and ends 900 ms before entry 2; entry 2 ends 200 ms before entry
        // 3; entry 3 ends at 5005 ms, the only time here that is not whole hundredths.
        QTest::newRow("SRT to LRC: lines, far and near ends, milliseconds")
            << utf8("1\n00:00:01,000 --> 00:00:02,000\nA\nB\n\n2\n00:00:02,900 --> 00:00:04,000\nC\n\n"
                    "3\n00:00:04,200 --> 00:00:05,005\nD\n\n")
            << SubtitleFormat::Srt << SubtitleFormat::Lrc
            << QStringList{QStringLiteral("空格连成一行"), QStringLiteral("2条字幕的结束离下一条的开始较远"),
                           QStringLiteral("1条字幕的结束时间将改为下一条字幕的开始时间"), QStringLiteral("百分之一秒")};
        // kRichVtt's settings, its identifier, its STYLE and NOTE blocks and its header lines each
        // get a message.
        QTest::newRow("WebVTT to SRT: settings, identifiers, blocks, header")
            << kRichVtt << SubtitleFormat::WebVtt << SubtitleFormat::Srt
            << QStringList{QStringLiteral("SRT不能保存WebVTT的字幕设置"), QStringLiteral("SRT不能保存WebVTT的字幕标识"),
                           QStringLiteral("2个块"), QStringLiteral("文件头")};
        // Coordinates after the SRT times get one message when written as WebVTT.
        QTest::newRow("SRT coordinates to WebVTT")
            << utf8("1\n00:00:01,000 --> 00:00:02,000 X1:40 X2:600 Y1:20 Y2:50\nA\n\n") << SubtitleFormat::Srt
            << SubtitleFormat::WebVtt << QStringList{QStringLiteral("坐标")};
        // The tags get one message when LRC is written as ASS.
        QTest::newRow("LRC tags to ASS") << utf8("[ti:晴天]\n[offset:+10]\n[00:01.00]a\n[00:02.00]\n")
                                         << SubtitleFormat::Lrc << SubtitleFormat::Ass
                                         << QStringList{QStringLiteral("1个标签")};
    }

    void lossesSaidBeforeTheWrite()
    {
        QFETCH(QByteArray, source);
        QFETCH(SubtitleFormat, from);
        QFETCH(SubtitleFormat, to);
        QFETCH(QStringList, words);
        const SubtitleReadResult r = readSubtitle(from, source);
        QCOMPARE(r.status, SrtReadStatus::Ok);
        const QStringList losses = subtitleLosses(to, r.file);
        // The count must match exactly, then each message must contain its word, in order.
        QCOMPARE(losses.size(), words.size());
        for (int i = 0; i < words.size(); ++i)
            QVERIFY2(losses[i].contains(words[i]), qPrintable(losses[i]));
    }

    // WebVTT text can hold no empty line and no "-->", so both are reported, and the written file
    // drops the empty line and escapes > as &gt;, reading back as one entry.
    void vttTextWithEmptyLinesAndArrowsIsSaid()
    {
        const SubtitleFile file = subtitleFileOf({subtitleEntry(1000, 2000, QStringLiteral("a\n\nb -->c"))});
        const QStringList losses = subtitleLosses(SubtitleFormat::WebVtt, file);
        QCOMPARE(losses.size(), 2);
        QVERIFY(losses[0].contains(QStringLiteral("空行")));
        QVERIFY(losses[1].contains(QStringLiteral("--&gt;")));
        const SubtitleReadResult back = parseVtt(writeSubtitle(SubtitleFormat::WebVtt, file));
        QCOMPARE(entriesOf(back), QStringList{QStringLiteral("1000-2000|a\nb --&gt;c|")});
    }

    // keptEntryInserted and keptEntryRemoved must follow each change to the entries, so that
    // identifiers and block positions keep pointing at the same cues.
    void keptPartsFollowInsertAndRemove()
    {
        SubtitleReadResult r = parseVtt(kRichVtt);
        QCOMPARE(r.status, SrtReadStatus::Ok);
        SubtitleFile& file = r.file;
        // A new first entry: the blocks and the identifier stay with "早上好".
        file.document.entries.insert(file.document.entries.begin(), subtitleEntry(0, 500, QStringLiteral("新")));
        keptEntryInserted(file.kept, 0);
        // Index 2 is now the "Hi" cue, so the written file ends with the 早上好 cue.
        file.document.entries.erase(file.document.entries.begin() + 2);
        keptEntryRemoved(file.kept, 2);
        const QString text = QString::fromUtf8(writeSubtitle(SubtitleFormat::WebVtt, file));
        // The new cue is written with short times like the others, ahead of both blocks.
        QCOMPARE(text, QStringLiteral("WEBVTT - 示例\nKind: captions\n\n00:00.000 --> 00:00.500\n新\n\n"
                                      "STYLE\n::cue { color: yellow }\n\nNOTE 这是注释\n两行\n\n"
                                      "intro\n00:01.000 --> 00:02.500 align:start position:10%\n早上好\n第二行\n"));
    }

    // A known extension picks the reader and a mismatch is refused, as for WebVTT named .lrc; an
    // unknown or missing extension is read by content. A refused read reports the format as SRT.
    void readsAFileByItsExtensionOrItsContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<SrtReadStatus>("status");
        QTest::addColumn<SubtitleFormat>("format");
        QTest::newRow(".vtt") << QStringLiteral("a.vtt") << kRichVtt << SrtReadStatus::Ok << SubtitleFormat::WebVtt;
        QTest::newRow(".LRC") << QStringLiteral("a.LRC") << utf8("[00:01.00]a\n") << SrtReadStatus::Ok
                              << SubtitleFormat::Lrc;
        QTest::newRow(".srt") << QStringLiteral("a.srt") << dictationSrtFile() << SrtReadStatus::Ok
                              << SubtitleFormat::Srt;
        QTest::newRow("WebVTT in a .txt")
            << QStringLiteral("a.txt") << kRichVtt << SrtReadStatus::Ok << SubtitleFormat::WebVtt;
        QTest::newRow("LRC without extension")
            << QStringLiteral("lyrics") << utf8("[00:01.00]a\n") << SrtReadStatus::Ok << SubtitleFormat::Lrc;
        QTest::newRow("WebVTT named .lrc")
            << QStringLiteral("a.lrc") << kRichVtt << SrtReadStatus::NotSrt << SubtitleFormat::Srt;
        QTest::newRow("ASS is not read") << QStringLiteral("a.ass") << utf8("[Script Info]\n") << SrtReadStatus::NotSrt
                                         << SubtitleFormat::Srt;
    }

    void readsAFileByItsExtensionOrItsContent()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(SrtReadStatus, status);
        QFETCH(SubtitleFormat, format);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(writeAll(path, bytes));
        QByteArray read;
        // The second argument receives the bytes read, compared with what was written.
        const SubtitleReadResult r = readSubtitleFile(path, &read);
        QCOMPARE(r.status, status);
        QCOMPARE(r.file.kept.format, format);
        QCOMPARE(read, bytes);
        // A missing path and a folder both give NotAFile.
        QCOMPARE(readSubtitleFile(dir.filePath(QStringLiteral("missing.vtt"))).status, SrtReadStatus::NotAFile);
        QCOMPARE(readSubtitleFile(dir.path()).status, SrtReadStatus::NotAFile);
    }

    // The LRC save uses the writer's defaults: UTF-8 text, CR LF ends and an empty tag for the
    // last end.
    void saveWritesTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.lrc"));
        const SubtitleFile file = subtitleFileOf({subtitleEntry(1000, 2000, QStringLiteral("a"))});
        QVERIFY(saveSubtitleFile(path, SubtitleFormat::Lrc, file));
        QCOMPARE(readAll(path), utf8("[00:01.00]a\r\n[00:02.00]\r\n"));
        // A folder where the file should go: the write fails.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.vtt")));
        QVERIFY(!saveSubtitleFile(dir.filePath(QStringLiteral("taken.vtt")), SubtitleFormat::WebVtt, file));
    }
};

QTEST_GUILESS_MAIN(TestSubtitleFormats)
#include "test_subtitleformats.moc"
