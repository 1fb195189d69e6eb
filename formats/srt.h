#pragma once
#include "formats/srtencoding.h"
#include "formats/workfiles.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <vector>

namespace velmora {

// The timing workflow's SRT text for lines 1..count of `lines` (fewer when
// the view holds fewer; CR LF).
QByteArray timingSrt(TimedLinesView lines, qint64 count, SrtEncoding encoding = SrtEncoding::Gbk);

// A typed entry text as its lines go to a file: any kind of line break
// becomes '\n', and empty lines (or lines of blanks) are dropped, since an
// SRT reader takes an empty line for the end of the entry.
QString entryText(const QString& typed);

// One dictation entry as appended to srt.tmp: number, time line, the text
// as entryText has it (each line ending CR LF), an empty line; GBK.
QByteArray dictationEntry(qint64 number, float startMark, float endMark, const QString& text);

// srt.tmp in the application folder.
QString srtTmpPath(const QString& folder);

// The dictation's SRT text from the bytes of srt.tmp. srt.tmp keeps the
// display form of its times ("."), which its readers expect; the SRT file
// gets the SRT form (","). Empty text lines inside or at the end of an entry
// (older work files may hold them) are dropped. Other lines come over
// unchanged: for GBK byte for byte, for UTF-8 read as GBK and written anew.
// Each line is followed by CR LF.
QByteArray dictationSrt(const QByteArray& srtTmpBytes, SrtEncoding encoding);

// Copies srt.tmp line by line to `destination` as dictationSrt has it
// (replaced only once the copy is complete, or in place where no file can be
// created beside it). Does not delete the source. False on any failure.
bool copySrtTmp(const QString& srtTmp, const QString& destination, SrtEncoding encoding = SrtEncoding::Gbk);

// The dictation work-file stream: srt.tmp held open for appending. Each entry
// goes to the file in one write call and is flushed at once.
class WorkFileStream {
public:
    // Creates the file empty (truncate) or opens it for appending.
    bool open(const QString& path, bool truncate);
    bool isOpen() const { return file_.isOpen(); }
    bool append(const QByteArray& bytes);
    void close();

private:
    QFile file_;
};

} // namespace velmora
