#pragma once
#include "formats/subtitleformat.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace velmora {

class Dialogs;

// "保存为LRC文件将有以下改变：…是否仍然保存？", one line a loss.
QString lossesQuestion(SubtitleFormat format, const QStringList& losses);

// Says what the format cannot hold before anything is written; true when
// nothing is lost or the user goes on. Enter keeps the file unwritten.
bool agreeToLosses(Dialogs& dialogs, QWidget* parent, SubtitleFormat format, const QStringList& losses);

} // namespace velmora
