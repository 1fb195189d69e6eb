/*
 * Turns subtitle entries and text into journal fields and back again. Text is escaped byte by byte
 * over its UTF-8 form, numbers are written in decimal, and an entry becomes five fields after its
 * row number. Fields in journalfields.h reads them back with the same escapes and in the same
 * order, so the writer and reader here must change together.
 */
#include "review/journalfields.h"

namespace velmora::journal_detail {

// A field without spaces or line ends, so that a record is one line of
// space-separated fields.
void appendEscaped(QByteArray& out, const QString& text)
{
    // Escaping the UTF-8 bytes is enough, because every byte of a multi-byte UTF-8 character is
    // 0x80 or above and so never equals one of these ASCII bytes.
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case ' ':
            out += "\\s";
            break;
        default:
            out += c;
        }
    }
}

// Undoes appendEscaped: "a\sb" gives "a b". A lone backslash at the end or an unknown escape such
// as "\t" rejects the whole field.
std::optional<QString> unescape(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= field.size())
            return std::nullopt;
        switch (field[i]) {
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 's':
            out += ' ';
            break;
        default:
            return std::nullopt;
        }
    }
    return QString::fromUtf8(out);
}

std::optional<qint64> number(QByteArrayView field)
{
    bool ok = false;
    const qint64 value = field.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

void appendNumber(QByteArray& out, qint64 value)
{
    // 24 bytes hold the longest qint64, "-9223372036854775808", which has 20 characters.
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, r.ptr - buffer);
}

// The entry at row 3, from 1000 to 2500 ms, readable, with an empty tail and the text "Hi there",
// gives "3 1000 2500 0  Hi\sthere". The empty tail is the empty field between the two spaces.
void appendEntryFields(QByteArray& out, qsizetype row, const SrtEntry& e)
{
    out += QByteArray::number(row);
    out += ' ';
    out += QByteArray::number(e.startMs);
    out += ' ';
    out += QByteArray::number(e.endMs);
    out += e.unreadable ? " 1 " : " 0 ";
    appendEscaped(out, e.timeTail);
    out += ' ';
    appendEscaped(out, e.text);
}

} // namespace velmora::journal_detail
