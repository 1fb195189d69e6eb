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

// One dictation entry as appended to srt.tmp: number, time line, the text
// (a typed line break becomes CR LF), an empty line; GBK.
QByteArray dictationEntry(qint64 number, float startMark, float endMark, const QString& text);

// srt.tmp in the application folder.
QString srtTmpPath(const QString& folder);

// The dictation's SRT text from the bytes of srt.tmp: for GBK every line
// unchanged; for UTF-8 every line read as GBK text is read and written anew.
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
