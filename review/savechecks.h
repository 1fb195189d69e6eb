#pragma once
#include "formats/srtreader.h"

#include <optional>

class QWidget;

namespace velmora {

class Dialogs;

// What is said before a subtitle file is written. Entries the encoding
// cannot hold are named, with UTF-8 offered instead; a renumbering is
// announced once (`renumberAnnounced` remembers it).
struct WriteCheck {
    bool go = false; // false: the user chose not to write
    std::optional<ImportEncoding> encoding; // set: write in this one instead
};
WriteCheck checkBeforeWrite(Dialogs& dialogs, QWidget* parent, const SrtDocument& document, ImportEncoding encoding,
                            bool& renumberAnnounced);

// "第3、5条字幕含有Big5无法保存的文字…": the rows (from 0) as numbers from 1,
// the first ten of them.
QString unwritableQuestion(const std::vector<qsizetype>& rows, ImportEncoding encoding);

// "有N处文字无法按GBK解码，请检查编码"
QString undecodedMessage(qsizetype replaced, ImportEncoding encoding);

// "编码：GBK"
QString encodingCaption(ImportEncoding encoding);

} // namespace velmora
