#pragma once
#include <QString>

namespace velmora {

// Shows a carriage return as a line break; Qt would draw it as a blank.
inline QString displayText(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

} // namespace velmora
