#pragma once
#include <QString>

namespace velmora {

// Messages more than one form shows.
inline const QString kDiskWriteError = QStringLiteral("磁盘写入错误!");
inline const QString kSaveDone = QStringLiteral("保存成功！");
inline const QString kOverwriteQuestion = QStringLiteral("文件已存在，是否覆盖？");
// The title of the open dialogs for a text or media file.
inline const QString kOpenTitle = QStringLiteral("打开");

// What the hidden hand-over boxes hold as they pass a resume from one form
// to the next.
namespace handover {
// The main menu's resume status; also the entry count box before a resume fills it.
inline const QString kNone = QStringLiteral("none");
inline const QString kTimingResume = QStringLiteral("1");
inline const QString kDictationResume = QStringLiteral("2");
// The dictation form's "resume loaded" box.
inline const QString kTrue = QStringLiteral("true");
inline const QString kFalse = QStringLiteral("false");
} // namespace handover

} // namespace velmora
