/*
 * Builds the question asked before saving to a format that loses something, and asks it only when
 * the loss list is not empty.
 */
#include "window/lossquestion.h"

#include "platform/dialogs.h"

namespace velmora {

QString lossesQuestion(SubtitleFormat format, const QStringList& losses)
{
    QStringList lines{QStringLiteral("保存为%1文件将有以下改变：").arg(subtitleFormatInfo(format).name)};
    for (const QString& loss : losses)
        lines << QStringLiteral("· ") + loss;
    lines << QStringLiteral("是否仍然保存？");
    return lines.join(QLatin1Char('\n'));
}

bool agreeToLosses(Dialogs& dialogs, QWidget* parent, SubtitleFormat format, const QStringList& losses)
{
    // With nothing lost, no question is asked and the save goes on; otherwise only Yes goes on.
    if (losses.isEmpty())
        return true;
    return dialogs.askBeforeLoss(parent, lossesQuestion(format, losses), MsgIcon::Question) == MsgResult::Yes;
}

} // namespace velmora
