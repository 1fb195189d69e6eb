/*
 * Turns a subtitle file into ASS script text and bytes, and lists what writing it as ASS would
 * lose. assText builds a fixed header and one Default style from the options, then one Dialogue
 * line per readable entry, with times from formatAssTime and text rewritten by dialogueText.
 * writeAss encodes that text with the document's line end, in the encoding subtitleWriteEncoding
 * picks for ASS. assLosses gathers the shared loss checks for the ASS format.
 */
#include "formats/ass.h"

#include "formats/subtitletext.h"

namespace velmora {

using namespace subtitle_text;

namespace {

// An entry's text as the Text field of a Dialogue line.
QString dialogueText(const QString& text)
{
    // Each tag letter's opening and closing tags, in any case, become ASS override tags:
    // "<I>hi</i>" gives "{\i1}hi{\i0}".
    QString out = text;
    for (const char tag : {'i', 'b', 'u', 's'}) {
        const QString name(QLatin1Char{tag});
        out.replace(QLatin1Char('<') + name + QLatin1Char('>'), QLatin1String("{\\") + name + QLatin1String("1}"),
                    Qt::CaseInsensitive);
        out.replace(QLatin1String("</") + name + QLatin1Char('>'), QLatin1String("{\\") + name + QLatin1String("0}"),
                    Qt::CaseInsensitive);
    }
    // Line breaks become the ASS hard break, so the entry stays on one Dialogue line.
    return out.replace(QLatin1Char('\n'), QLatin1String("\\N"));
}

} // namespace

QString formatAssTime(qint64 ms)
{
    // The rounded milliseconds are divided by ten to give hundredths; for example, 3725678 ms
    // rounds to 3725680, which is 372568 cs and "1:02:05.68". Hours are neither padded nor capped.
    const qint64 cs = roundToCentiseconds(ms) / 10;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(cs / 360000)
        .arg(int(cs / 6000 % 60), 2, 10, QLatin1Char('0'))
        .arg(int(cs / 100 % 60), 2, 10, QLatin1Char('0'))
        .arg(int(cs % 100), 2, 10, QLatin1Char('0'));
}

QString assText(const SubtitleFile& file, const SubtitleWriteOptions& options)
{
    QString out = QStringLiteral("[Script Info]\n"
                                 "ScriptType: v4.00+\n"
                                 "WrapStyle: 0\n"
                                 "ScaledBorderAndShadow: yes\n"
                                 "PlayResX: 384\n"
                                 "PlayResY: 288\n"
                                 "\n"
                                 "[V4+ Styles]\n"
                                 "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
                                 "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
                                 "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n");
    // A comma would end the font's field.
    QString font = options.assFontName;
    font.replace(QLatin1Char(','), QLatin1Char(' '));
    // Only the font name, size and bold come from the options; every other style field is fixed.
    // Bold is written as -1 for on and 0 for off.
    out += QStringLiteral("Style: Default,%1,%2,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,%3,0,0,0,100,100,0,0,1,"
                          "2,1,2,10,10,10,1\n")
               .arg(font)
               .arg(options.assFontSize)
               .arg(options.assBold ? -1 : 0);
    out += QStringLiteral("\n[Events]\n"
                          "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n");
    for (const SrtEntry& e : file.document.entries) {
        // Unreadable entries get no Dialogue line.
        if (e.unreadable)
            continue;
        // Every line uses layer 0, the Default style, zero margins and no name or effect; only the
        // times and the text vary.
        out +=
            QStringLiteral("Dialogue: 0,%1,%2,Default,,0,0,0,,").arg(formatAssTime(e.startMs), formatAssTime(e.endMs));
        out += dialogueText(e.text);
        out += QLatin1Char('\n');
    }
    return out;
}

QByteArray writeAss(const SubtitleFile& file, const SubtitleWriteOptions& options)
{
    // assText ends every line with '\n'; encodeLines is given the document's own line end and the
    // encoding chosen for ASS under these options.
    return encodeLines(assText(file, options), file.document.lineEnd,
                       subtitleWriteEncoding(file, SubtitleFormat::Ass, options));
}

QStringList assLosses(const SubtitleFile& file, const SubtitleWriteOptions& options)
{
    QStringList out;
    // Each shared check appends its own messages to out, and the format is passed so that the
    // messages and rules match ASS.
    keptLosses(file, SubtitleFormat::Ass, out);
    unreadableLoss(file, SubtitleFormat::Ass, out);
    centisecondLoss(file, SubtitleFormat::Ass, out);
    encodingLoss(file, SubtitleFormat::Ass, options, out);
    return out;
}

} // namespace velmora
