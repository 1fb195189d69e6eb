/*
 * Registers installed fallback families for the four face names the forms ask for, and builds form
 * fonts by family, size and weight. Qt tries each list in order when the named face is missing.
 */
#include "platform/fonts.h"

#include <QStringList>

namespace velmora {

void installFontSubstitutions()
{
    // A Ming serif, a bold sans and a brush Kai, so the three faces differ.
    QFont::insertSubstitutions(kSong, {QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC"),
                                       QStringLiteral("WenQuanYi Zen Hei")});
    QFont::insertSubstitutions(kHei, {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")});
    QFont::insertSubstitutions(
        kKai, {QStringLiteral("AR PL UKai CN"), QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC")});
    // A CJK sans comes last, so Chinese text set in an Arial field still finds glyphs.
    QFont::insertSubstitutions(
        kArial, {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")});
}

QFont formFont(const QString& family, double pointSize, bool bold)
{
    QFont f(family);
    // The size is fractional, so a form's 10.5 points is kept as is.
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

} // namespace velmora
