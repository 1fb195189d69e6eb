/*
 * Table-driven checks of three path helpers used when naming a saved file: adding a default
 * extension to a typed name, proposing a name from a media file, and taking a path's folder. Each
 * pair of slots has a _data slot that builds the rows and a slot that fetches one row and compares
 * the result of a single call with its expected value.
 */
#include "formats/savenames.h"

#include <QDir>
#include <QtTest>

using namespace velmora;

class TestSaveNames : public QObject {
    Q_OBJECT
private slots:
    // A typed name without an extension gets the one of its file type; any
    // extension the user typed stays, whatever it is.
    void extensionAddedOnlyWhenMissing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("saved");
        // The rows expect these constants to give names ending in .srt and .wz.
        const QString srt = kSrtExtension;
        const QString wz = kProgressExtension;
        QTest::newRow("bare name, srt") << "/home/u/clip" << srt << "/home/u/clip.srt";
        QTest::newRow("bare name, progress") << "/home/u/clip" << wz << "/home/u/clip.wz";
        QTest::newRow("own extension kept") << "/home/u/clip.srt" << srt << "/home/u/clip.srt";
        QTest::newRow("other extension kept") << "/home/u/clip.txt" << srt << "/home/u/clip.txt";
        QTest::newRow("srt typed for progress kept") << "/home/u/clip.srt" << wz << "/home/u/clip.srt";
        QTest::newRow("upper case kept") << "/home/u/CLIP.SRT" << srt << "/home/u/CLIP.SRT";
        QTest::newRow("two dots kept") << "/home/u/clip.final.v2" << srt << "/home/u/clip.final.v2";
        // A dot counts only in the last path part, so the dot in the folder leaves clip without an
        // extension. The next row checks the same with backslash separators.
        QTest::newRow("dot in folder only") << "/home/u/my.films/clip" << srt << "/home/u/my.films/clip.srt";
        QTest::newRow("dot in backslash folder only") << "C:\\my.films\\clip" << srt << "C:\\my.films\\clip.srt";
        // A name ending in a dot counts as having no extension, and the dot is not doubled: clip.
        // becomes clip.srt.
        QTest::newRow("trailing dot filled") << "/home/u/clip." << srt << "/home/u/clip.srt";
        // A name that starts with a dot, such as .srt, counts as already having an extension and
        // is left unchanged.
        QTest::newRow("leading dot is an extension") << "/home/u/.srt" << srt << "/home/u/.srt";
        QTest::newRow("Chinese name") << "/home/u/第一集" << srt << "/home/u/第一集.srt";
        QTest::newRow("name with blanks") << "/home/u/my clip" << wz << "/home/u/my clip.wz";
        QTest::newRow("relative name") << "clip" << srt << "clip.srt";
        // A stem that matches a work file's name gets no special handling; only whether an
        // extension was typed decides.
        QTest::newRow("work file stem") << "/app/srt" << srt << "/app/srt.srt";
        QTest::newRow("work file kept as typed") << "/app/srt.tmp" << srt << "/app/srt.tmp";
        // With nothing after the last slash there is no name to extend, so the path comes back
        // unchanged.
        QTest::newRow("folder only: nothing to name") << "/home/u/" << srt << "/home/u/";
    }

    void extensionAddedOnlyWhenMissing()
    {
        QFETCH(QString, typed);
        QFETCH(QString, extension);
        QFETCH(QString, saved);
        QCOMPARE(withDefaultExtension(typed, extension), saved);
    }

    // The proposed name is the media's name with its last extension replaced.
    void nameAfterMediaReplacesLastExtension_data()
    {
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("proposed");
        // Proposed names carry no folder: /films/clip.mp4 gives clip.srt, not /films/clip.srt.
        QTest::newRow("video, srt") << "/films/clip.mp4" << QString(kSrtExtension) << "clip.srt";
        QTest::newRow("video, progress") << "/films/clip.mp4" << QString(kProgressExtension) << "clip.wz";
        // Only the part after the last dot is replaced, so clip.final.mkv keeps clip.final.
        QTest::newRow("two dots") << "/films/clip.final.mkv" << QString(kSrtExtension) << "clip.final.srt";
        QTest::newRow("no extension") << "/films/clip" << QString(kSrtExtension) << "clip.srt";
        // The dot in the folder is ignored, just as withDefaultExtension ignores it.
        QTest::newRow("dot in folder") << "/my.films/clip" << QString(kSrtExtension) << "clip.srt";
        QTest::newRow("Chinese") << "/影片/第一集.mp3" << QString(kSrtExtension) << "第一集.srt";
        // An empty media path proposes an empty name, not a bare extension.
        QTest::newRow("no media") << "" << QString(kSrtExtension) << "";
    }

    void nameAfterMediaReplacesLastExtension()
    {
        QFETCH(QString, media);
        QFETCH(QString, extension);
        QFETCH(QString, proposed);
        QCOMPARE(nameAfterMedia(media, extension), proposed);
    }

    void folderOfPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::newRow("file") << "/films/clip.mp4"
                              << "/films";
        QTest::newRow("nested") << "/films/影片/clip.mp4"
                                << "/films/影片";
        // A file at the root gives / itself, not an empty folder.
        QTest::newRow("root") << "/clip.mp4"
                              << "/";
        // A bare relative name resolves against the process's current folder, so the expected
        // value is read at run time.
        QTest::newRow("relative") << "clip.mp4" << QDir::currentPath();
        // An empty path stays empty instead of resolving to the current folder.
        QTest::newRow("empty") << ""
                               << "";
    }

    void folderOfPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QCOMPARE(folderOf(path), folder);
    }
};

QTEST_GUILESS_MAIN(TestSaveNames)
#include "test_savenames.moc"
