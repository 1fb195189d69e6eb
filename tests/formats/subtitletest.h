#pragma once
// Helpers shared by the subtitle format tests.
#include "formats/subtitleformat.h"

#include <QStringList>

namespace velmora::formats_test {

// An entry made field by field, whatever else the entry type holds.
inline SrtEntry subtitleEntry(qint64 startMs, qint64 endMs, const QString& text, const QString& tail = {})
{
    SrtEntry e;
    e.startMs = startMs;
    e.endMs = endMs;
    e.text = text;
    e.timeTail = tail;
    return e;
}

// Entries as readable lines, so a failed comparison shows what differs.
inline QStringList describeEntries(const std::vector<SrtEntry>& entries)
{
    QStringList out;
    for (const SrtEntry& e : entries) {
        out << (e.unreadable ? QStringLiteral("unreadable|%1").arg(e.text)
                             : QStringLiteral("%1-%2|%3|%4").arg(e.startMs).arg(e.endMs).arg(e.text, e.timeTail));
    }
    return out;
}

inline SubtitleFile subtitleFileOf(std::vector<SrtEntry> entries, SubtitleFormat format = SubtitleFormat::Srt)
{
    SubtitleFile file;
    file.document.entries = std::move(entries);
    file.kept.format = format;
    return file;
}

} // namespace velmora::formats_test
