#pragma once
#include "platform/fonts.h"

#include <QFont>
#include <QFontInfo>
#include <QStringList>

namespace velmora::test {

// The faces a test measures captions with: the program's own choice, or,
// with VELMORA_TEST_FACES=noto, those of a machine that has only Debian's
// default Chinese fonts (the Noto serif for Song and Kai, the Noto sans for
// Hei), whose lines are much taller. Returns what did not come out as meant,
// so that a run never measures some other font unawares.
inline QStringList installTestFaces()
{
    installFontSubstitutions();
    if (qEnvironmentVariable("VELMORA_TEST_FACES") != QLatin1String("noto"))
        return {};
    const QString serif = QStringLiteral("Noto Serif CJK SC");
    const QString sans = QStringLiteral("Noto Sans CJK SC");
    const QList<std::pair<QString, QString>> faces{{kSong, serif}, {kKai, serif}, {kHei, sans}};
    QStringList wrong;
    for (const auto& [face, family] : faces) {
        QFont::removeSubstitutions(face);
        QFont::insertSubstitution(face, family);
        const QString shown = QFontInfo(formFont(face, 12)).family();
        if (shown != family)
            wrong << QStringLiteral("%1 shows as %2, not %3").arg(face, shown, family);
    }
    return wrong;
}

} // namespace velmora::test
