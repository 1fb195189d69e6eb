/*
 * Builds the Chinese messages used when writing a subtitle file and runs the questions asked
 * before a write. First come the entries the chosen encoding cannot hold, with UTF-8 offered
 * instead; then a renumbering notice shown once.
 */
#include "review/savechecks.h"

#include "formats/encoding.h"
#include "platform/dialogs.h"

#include <QStringList>

namespace velmora {

QString unwritableQuestion(const std::vector<qsizetype>& rows, ImportEncoding encoding)
{
    // At most ten row numbers are listed, after which the total is added: with 12 rows, the first
    // ten are named and then "等12条".
    constexpr size_t kNamed = 10;
    QStringList numbers;
    for (size_t k = 0; k < rows.size() && k < kNamed; ++k)
        numbers << QString::number(rows[k] + 1);
    const QString more = rows.size() > kNamed ? QStringLiteral("等%1条").arg(rows.size()) : QString();
    return QStringLiteral("第%1条%2字幕含有%3无法保存的文字。\n是否改用UTF-8保存？")
        .arg(numbers.join(QStringLiteral("、")), more, encodingName(encoding));
}

QString undecodedMessage(qsizetype replaced, ImportEncoding encoding)
{
    return QStringLiteral("有%1处文字无法按%2解码，请检查编码").arg(replaced).arg(encodingName(encoding));
}

QString encodingCaption(ImportEncoding encoding) { return QStringLiteral("编码：") + encodingName(encoding); }

WriteCheck checkBeforeWrite(Dialogs& dialogs, QWidget* parent, const SrtDocument& document, ImportEncoding encoding,
                            bool& renumberAnnounced)
{
    WriteCheck check;
    const std::vector<qsizetype> rows = srtUnwritableRows(document, encoding);
    if (!rows.empty()) {
        // Any answer but Yes leaves go false, so nothing is written and no renumbering notice
        // shows.
        if (dialogs.message(parent, unwritableQuestion(rows, encoding), MsgIcon::Question, MsgButtons::YesNo) !=
            MsgResult::Yes)
            return check;
        // Yes switches this write to UTF-8 without changing the caller's encoding.
        check.encoding = ImportEncoding::Utf8;
    }
    // The flag belongs to the caller, so the notice shows only once across every write that shares
    // it.
    if (!renumberAnnounced && srtRenumbers(document)) {
        dialogs.message(parent, QStringLiteral("将重新编号为1..%1").arg(srtNumberedCount(document)),
                        MsgIcon::Information, MsgButtons::Ok);
        renumberAnnounced = true;
    }
    check.go = true;
    return check;
}

} // namespace velmora
