// The fields of a review journal's records: one line of space-separated
// fields each, text escaped so that it holds neither spaces nor line ends.
#pragma once
#include "formats/srtreader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <charconv>
#include <optional>

namespace velmora::journal_detail {

void appendEscaped(QByteArray& out, const QString& text);
std::optional<QString> unescape(QByteArrayView field);
std::optional<qint64> number(QByteArrayView field);
void appendNumber(QByteArray& out, qint64 value);
// row start end unreadable tail text
void appendEntryFields(QByteArray& out, qsizetype row, const SrtEntry& e);

// The fields of a record, read one by one.
class Fields {
public:
    explicit Fields(QByteArrayView line) : line_(line) {}
    bool atEnd() const { return pos_ > line_.size(); }
    std::optional<QByteArrayView> next()
    {
        if (pos_ > line_.size())
            return std::nullopt;
        qsizetype end = line_.indexOf(' ', pos_);
        if (end < 0)
            end = line_.size();
        const QByteArrayView field = line_.sliced(pos_, end - pos_);
        pos_ = end + 1;
        return field;
    }
    std::optional<qint64> number()
    {
        const auto f = next();
        if (!f || f->isEmpty())
            return std::nullopt;
        qint64 value = 0;
        const auto r = std::from_chars(f->data(), f->data() + f->size(), value);
        if (r.ec != std::errc() || r.ptr != f->data() + f->size())
            return std::nullopt;
        return value;
    }
    std::optional<QString> text()
    {
        const auto f = next();
        return f ? unescape(*f) : std::nullopt;
    }
    // start end unreadable tail text
    std::optional<SrtEntry> entry()
    {
        const auto start = number();
        const auto end = number();
        const auto flag = next();
        const auto tail = text();
        const auto body = text();
        if (!start || !end || !flag || (*flag != "0" && *flag != "1") || !tail || !body)
            return std::nullopt;
        SrtEntry e;
        e.startMs = *start;
        e.endMs = *end;
        e.unreadable = *flag == "1";
        e.timeTail = *tail;
        e.text = *body;
        return e;
    }

private:
    QByteArrayView line_;
    qsizetype pos_ = 0;
};

} // namespace velmora::journal_detail
