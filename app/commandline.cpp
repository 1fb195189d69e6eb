/*
 * Parses the program's arguments into a CommandLineOutcome before any Qt application object
 * exists. readCommandLine registers help, version and one optional file argument. It also
 * registers Qt's platform options as hidden entries, so they pass without error, and single-dash
 * words parse as long options to match Qt's spelling. A parse failure or a second file gives exit
 * code 2, with the message and the help on standard error. Otherwise --version wins over --help,
 * and either stops the run with text for standard output; with neither, the first file becomes an
 * absolute path.
 */
#include "app/commandline.h"

#include "app/version.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace velmora {

namespace {

// Options QGuiApplication, QApplication and the xcb platform take: known here
// only so that they are no error; the application object reads them itself.
const char* const kQtValueOptions[] = {"platform",
                                       "platformpluginpath",
                                       "platformtheme",
                                       "plugin",
                                       "qwindowgeometry",
                                       "qwindowtitle",
                                       "qwindowicon",
                                       "session",
                                       "style",
                                       "stylesheet",
                                       "qmljsdebugger",
                                       "display",
                                       "geometry",
                                       "title",
                                       "icon",
                                       "name",
                                       "visual"};
// Qt options that take no value, so the word after them stays a positional argument.
const char* const kQtFlagOptions[] = {"reverse", "widgetcount", "sync", "nograb", "dograb"};

// Takes the parser's generated help and swaps its fixed English headings by plain text
// replacement; where the parser's wording differs, replace finds nothing and the English stays.
QString helpText(QCommandLineParser& parser, const QString& program)
{
    QString text = parser.helpText();
    // Without an application object the parser knows no program name, and
    // its two headings come untranslated.
    text.replace(QLatin1String("Usage: <executable_name> [options] [file]"),
                 QStringLiteral("用法 / Usage: %1 [选项 / options] [文件 / file]").arg(program));
    text.replace(QLatin1String("Options:"), QStringLiteral("选项 / Options:"));
    text.replace(QLatin1String("Arguments:"), QStringLiteral("参数 / Arguments:"));
    // Tells the reader that Qt's options, hidden from the list above, are still accepted.
    text += QStringLiteral("\nQt 自身的选项照常可用，例如 -platform xcb。\n"
                           "Qt's own options work as usual, e.g. -platform xcb.\n");
    return text;
}

} // namespace

CommandLineOutcome readCommandLine(const QStringList& args)
{
    QCommandLineParser parser;
    // Qt writes its own options with one dash: -platform, not -p -l -a ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(kProgramTitle + QStringLiteral("：边听边做SRT字幕 / Make SRT subtitles by ear"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("显示本帮助后退出 / Show this help and exit"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("显示版本后退出 / Show the version and exit"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(
        QStringLiteral("file"),
        QStringLiteral("要校对的SRT文件或要继续的进度文件 / SRT file to review or .wz to resume"),
        QStringLiteral("[file]"));
    for (const char* name : kQtValueOptions) {
        // The value name makes the option take an argument, so in "-platform xcb" the parser
        // consumes xcb instead of counting it as the file.
        QCommandLineOption qt(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        // Hidden so that the help lists only the program's own options.
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }
    for (const char* name : kQtFlagOptions) {
        QCommandLineOption qt(QString::fromLatin1(name));
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }

    // Only the file name of the first argument is used in messages, e.g. /usr/bin/velmora gives
    // velmora; an empty list falls back to a fixed name.
    const QString program = args.isEmpty() ? QStringLiteral("velmora") : QFileInfo(args.constFirst()).fileName();
    CommandLineOutcome outcome;
    QString error;
    // A parse error is checked first, then extra files: "a.srt b.srt" gives "Unexpected argument
    // 'b.srt'.".
    if (!parser.parse(args))
        error = parser.errorText();
    else if (parser.positionalArguments().size() > 1)
        error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().at(1));
    // Every error stops the run with status 2 and puts the help after the message on standard
    // error.
    if (!error.isEmpty()) {
        outcome.run = false;
        outcome.exitCode = 2;
        outcome.err =
            QStringLiteral("%1: 命令行有误 / bad command line: %2\n\n").arg(program, error) + helpText(parser, program);
        return outcome;
    }
    // Version is checked before help, so "-v -h" prints only the title; both leave exitCode at 0.
    if (parser.isSet(version)) {
        outcome.run = false;
        outcome.out = kProgramTitle + QLatin1Char('\n');
    } else if (parser.isSet(help)) {
        outcome.run = false;
        outcome.out = helpText(parser, program);
    } else if (!parser.positionalArguments().isEmpty()) {
        // Resolved against the working directory at start, e.g. sub/a.srt becomes <cwd>/sub/a.srt,
        // so a later change of directory cannot move it.
        outcome.file = QFileInfo(parser.positionalArguments().constFirst()).absoluteFilePath();
    }
    return outcome;
}

} // namespace velmora
