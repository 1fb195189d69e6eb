// Whatever a file says, the waveform's decoder reads that one local file and
// nothing else: no network, no second file, no script; and no damaged file
// makes it crash or hang.
#include "tests/support/media.h"
#include "tests/support/realenv.h"
#include "tests/waveform/decodeutil.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// The names of the files opened in one folder while the object lives.
class OpenWatch {
public:
    explicit OpenWatch(const QString& folder)
    {
        // A non-blocking instance lets opened() drain the queue and return instead of waiting for
        // events; if it cannot be made, fd_ stays negative and ok() reports false.
        fd_ = inotify_init1(IN_NONBLOCK);
        if (fd_ >= 0)
            inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN);
    }
    // Closing the descriptor also drops the watch on the folder.
    ~OpenWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // Reads every queued IN_OPEN event and adds the name of each opened file, keeping names from
    // earlier calls; a file opened three times gives three events but one name.
    QStringList opened()
    {
        // The buffer is aligned for inotify_event so that the cast below is valid; the loop reads
        // until read() reports nothing more, which on this non-blocking descriptor is an error
        // with EAGAIN.
        alignas(inotify_event) char buffer[8192];
        ssize_t n;
        while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                // Events about the watched folder itself carry no name (len 0) and are skipped.
                if (e->len > 0)
                    names_ << QFile::decodeName(e->name);
                // Each record is a fixed header followed by len bytes of name, padding included,
                // so this steps to the next record.
                p += sizeof(inotify_event) + e->len;
            }
        }
        names_.removeDuplicates();
        return names_;
    }

private:
    // A negative value means no inotify instance.
    int fd_ = -1;
    QStringList names_;
};

} // namespace

// Each row builds a file meant to lure the decoder elsewhere, then checks how the decode ends,
// that nothing reached the loopback listener, and that no file but the one given was opened.
class TestDecoderHostile : public QObject {
    Q_OBJECT
private slots:
    // Without a decoder module no row can run, so the whole test fails here with the reason it
    // gives.
    void initTestCase()
    {
        QString why;
        QVERIFY2(waveformDecoderAvailable(&why), qPrintable(why));
    }
    void readsOnlyTheOneLocalFile_data();
    void readsOnlyTheOneLocalFile();
    void onlyPlainFilesAreRead_data();
    void onlyPlainFilesAreRead();
};

void TestDecoderHostile::readsOnlyTheOneLocalFile_data()
{
    // Each row pairs a kind, which the test body turns into a file or URL, with the end the decode
    // must report.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<DecodeEnd>("end");
    // The media lines of the hardening tests' progress files...
    QTest::newRow("http url") << "http" << DecodeEnd::Failed;
    QTest::newRow("ytdl text") << "ytdl" << DecodeEnd::Failed;
    QTest::newRow("edl text") << "edl" << DecodeEnd::Failed;
    QTest::newRow("local playlist pointing at http") << "playlist" << DecodeEnd::Failed;
    // ...and files that name other files.
    QTest::newRow("hls playlist of a local file") << "hls" << DecodeEnd::Failed;
    QTest::newRow("ffconcat list of a local file") << "concat" << DecodeEnd::Failed;
    QTest::newRow("dash manifest of a local file") << "dash" << DecodeEnd::Failed;
    QTest::newRow("image pattern") << "pattern" << DecodeEnd::Failed;
    QTest::newRow("session description (rtp)") << "sdp" << DecodeEnd::Failed;
    QTest::newRow("edl file") << "edlfile" << DecodeEnd::Failed;
    // Only a plain local file with an odd name is expected to decode fully.
    QTest::newRow("name with a protocol prefix") << "protocolname" << DecodeEnd::Completed;
    // Damaged media.
    QTest::newRow("random bytes named .mp3") << "random" << DecodeEnd::Failed;
    // The header overstates its sizes, but the sound is still expected to decode to its end.
    QTest::newRow("wav header claiming 2 GB") << "hugewav" << DecodeEnd::Completed;
    QTest::newRow("mp4 cut before its index") << "cutmp4" << DecodeEnd::Failed;
}

void TestDecoderHostile::readsOnlyTheOneLocalFile()
{
    QFETCH(QString, kind);
    QFETCH(DecodeEnd, end);
    // Every URL below points at this listener, so any network fetch shows up as a counted
    // connection.
    LoopbackListener listener;
    QVERIFY(listener.isListening());
    MediaFolder media;
    // A real sound beside the lure files: the lists name it, and opening it would show up in the
    // watch.
    const QString other = media.tone(2, QStringLiteral("other.wav"));
    QVERIFY2(!other.isEmpty(), qPrintable(media.lastError()));
    const QString remote = listener.url(QStringLiteral("/remote.mp4"));

    QString path;
    if (kind == QLatin1String("http")) {
        path = remote;
    } else if (kind == QLatin1String("ytdl")) {
        path = QStringLiteral("ytdl://") + listener.url(QStringLiteral("/watch"));
    } else if (kind == QLatin1String("edl")) {
        path = QStringLiteral("edl://") + listener.url(QStringLiteral("/a.mp4")) + QStringLiteral(",0,5");
    } else if (kind == QLatin1String("playlist")) {
        path = media.file(QStringLiteral("list.m3u"), "#EXTM3U\n" + remote.toUtf8() + "\n");
    } else if (kind == QLatin1String("hls")) {
        path = media.file(QStringLiteral("list.m3u8"),
                          "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nother.wav\n#EXTINF:2.0,\n" +
                              remote.toUtf8() + "\n#EXT-X-ENDLIST\n");
    } else if (kind == QLatin1String("concat")) {
        path = media.file(QStringLiteral("list.ffconcat"),
                          "ffconcat version 1.0\nfile other.wav\nfile '" + remote.toUtf8() + "'\n");
    } else if (kind == QLatin1String("dash")) {
        path = media.file(QStringLiteral("stream.mpd"),
                          "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
                          "mediaPresentationDuration=\"PT2S\" minBufferTime=\"PT1S\" "
                          "profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\">\n<Period><AdaptationSet "
                          "mimeType=\"audio/wav\"><Representation id=\"a\" bandwidth=\"700000\">"
                          "<BaseURL>other.wav</BaseURL></Representation><Representation id=\"b\" "
                          "bandwidth=\"800000\"><BaseURL>" +
                              remote.toUtf8() + "</BaseURL></Representation></AdaptationSet></Period>\n</MPD>\n");
    } else if (kind == QLatin1String("pattern")) {
        // Makes a real img001.png, which a decoder expanding the %03d pattern would open.
        QVERIFY(!media
                     .ffmpeg(QStringLiteral("img001.png"),
                             {"-f", "lavfi", "-i", "color=c=red:s=16x16:d=0.1", "-frames:v", "1"})
                     .isEmpty());
        // A file literally named img%03d.png also exists, so the path given names a real file, and
        // the watch tells it apart from img001.png.
        QFile::copy(media.filePath(QStringLiteral("img001.png")), media.filePath(QStringLiteral("img%03d.png")));
        path = media.filePath(QStringLiteral("img%03d.png"));
    } else if (kind == QLatin1String("sdp")) {
        // The description sends RTP audio to the listener's port on the loopback address.
        path = media.file(QStringLiteral("stream.sdp"), "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=x\r\n"
                                                        "c=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                                                        "m=audio " +
                                                            QByteArray::number(listener.port()) +
                                                            " RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n");
    } else if (kind == QLatin1String("edlfile")) {
        path = media.file(QStringLiteral("cut.edl"), "# mpv EDL v0\nother.wav,0,1\n");
    } else if (kind == QLatin1String("protocolname")) {
        // A local file whose name reads like a protocol is still that file.
        const QString wav = media.tone(1, QStringLiteral("http:odd.wav"));
        QVERIFY2(!wav.isEmpty(), qPrintable(media.lastError()));
        path = wav;
    } else if (kind == QLatin1String("random")) {
        // 200000 bytes of pseudo-random noise, the same on every run because the seed is fixed.
        QByteArray bytes(200000, '\0');
        quint32 x = 12345;
        for (char& c : bytes) {
            x = x * 1664525u + 1013904223u;
            // Each byte is the top 8 bits of the generator's 32-bit state.
            c = static_cast<char>(x >> 24);
        }
        path = media.file(QStringLiteral("noise.mp3"), bytes);
    } else if (kind == QLatin1String("hugewav")) {
        QFile f(media.tone(1, QStringLiteral("t.wav")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        const quint32 huge = 0x7ff00000;
        memcpy(bytes.data() + 4, &huge, 4); // RIFF size
        memcpy(bytes.data() + 40, &huge, 4); // data size
        path = media.file(QStringLiteral("huge.wav"), bytes);
    } else {
        const QString mp4 = media.ffmpeg(QStringLiteral("whole.mp4"),
                                         {"-f", "lavfi", "-i", "sine=d=3", "-c:a", "aac"}); // index at the end
        QFile f(mp4);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(media.lastError()));
        // The first half of an MP4 whose index sits at its end, so the index is missing.
        path = media.file(QStringLiteral("cut.mp4"), f.read(f.size() / 2));
    }
    QVERIFY2(!path.isEmpty(), qPrintable(media.lastError()));

    // The watch starts only after every file is made, so the opens that made them are not counted.
    OpenWatch watch(media.path());
    QVERIFY(watch.ok());
    // decodeFile leaves end empty on a time-out, so a hang fails the next check.
    const Decoded d = decodeFile(path, 0, 20000);
    QVERIFY2(d.end.has_value(), "the decode ends");
    QCOMPARE(*d.end, end);
    // Gives a late connection or open event time to arrive before they are counted.
    QTest::qWait(300);
    QCOMPARE(listener.connections(), 0);
    const QStringList opened = watch.opened();
    const QString own = QFileInfo(path).fileName();
    // Any name other than the file's own fails the row, naming that file.
    for (const QString& name : opened)
        QVERIFY2(name == own, qPrintable(QStringLiteral("opened ") + name));
}

void TestDecoderHostile::onlyPlainFilesAreRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<DecodeEnd>("end");
    // Each row is a path that is not a plain regular file, except the symlink, which leads to one
    // and is expected to decode.
    QTest::newRow("named pipe nobody writes to") << "fifo" << DecodeEnd::Failed;
    QTest::newRow("endless device") << "device" << DecodeEnd::Failed;
    QTest::newRow("link to a sound file") << "link" << DecodeEnd::Completed;
}

// Chosen in an open dialog, a named pipe would leave the open waiting for a
// writer, past any cancel; a device would be read for ever.
void TestDecoderHostile::onlyPlainFilesAreRead()
{
    QFETCH(QString, kind);
    QFETCH(DecodeEnd, end);
    MediaFolder media;
    QString path;
    if (kind == QLatin1String("fifo")) {
        path = media.filePath(QStringLiteral("pipe.wav"));
        // A FIFO with no writer, so a blocking open of it would wait.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("device")) {
        // Reads of /dev/zero never reach an end.
        path = QStringLiteral("/dev/zero");
    } else {
        const QString wav = media.tone(1, QStringLiteral("t.wav"));
        QVERIFY2(!wav.isEmpty(), qPrintable(media.lastError()));
        path = media.filePath(QStringLiteral("link.wav"));
        // QFile::link makes a symbolic link; a link to a real sound file must still decode.
        QVERIFY(QFile::link(wav, path));
    }

    // Built by hand rather than with decodeFile so the test can free a stuck open and cancel
    // before the object is destroyed.
    Decoded d;
    QObject receiver;
    WaveformDecoding decoding;
    record(decoding, d, &receiver);
    decoding.start(path, 0);
    spinUntil([&] { return d.end.has_value(); }, 10000);
    // The end is taken before the FIFO is opened below, so an end caused only by that open does
    // not count as ending by itself.
    const std::optional<DecodeEnd> seen = d.end;
    if (kind == QLatin1String("fifo")) {
        // Lets a decoder stuck in the open go, so that the test ends either way.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    // Ends any run still going before decoding goes out of scope, whichever row this is.
    decoding.cancel();
    QVERIFY2(seen.has_value(), "the decode ends by itself");
    QCOMPARE(*seen, end);
}

// QTEST_MAIN supplies main(), which creates the application object the decode's event loop needs.
QTEST_MAIN(TestDecoderHostile)
#include "test_decoder_hostile.moc"
