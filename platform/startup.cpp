#include "platform/startup.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace velmora {

QByteArray preferredPlatform(const QStringList& args, const QByteArray& qpaPlatform, const QByteArray& display)
{
    if (!qpaPlatform.isEmpty() || display.isEmpty())
        return {};
    // Qt takes its own options with one dash or two.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("-platform") || args[i] == QLatin1String("--platform"))
            return {};
    }
    return QByteArrayLiteral("xcb");
}

bool convertersAvailable(const QStringList& names)
{
    for (const QString& name : names) {
        // By name: the enum lookup knows neither GBK nor GB18030.
        const QByteArray n = name.toLatin1();
        if (!QStringEncoder(n.constData()).isValid() || !QStringDecoder(n.constData()).isValid())
            return false;
    }
    return true;
}

bool requireConverters(Dialogs& dialogs, const QStringList& names)
{
    if (convertersAvailable(names))
        return true;
    dialogs.message(nullptr, kNoGbkSupport, MsgIcon::Exclamation, MsgButtons::Ok);
    return false;
}

} // namespace velmora
