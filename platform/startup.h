#pragma once
#include "platform/dialogs.h"

#include <QByteArray>
#include <QStringList>

namespace velmora {

// The platform to start Qt on: "xcb" when the user named none (neither
// QT_QPA_PLATFORM nor -platform) and an X display is set, so the video is
// embedded and the keys are read from the X server; empty leaves Qt's choice.
QByteArray preferredPlatform(const QStringList& args, const QByteArray& qpaPlatform, const QByteArray& display);

// True when each named converter exists for encoding and for decoding.
bool convertersAvailable(const QStringList& names);

// False, after telling the user, when a converter the files need is missing.
bool requireConverters(Dialogs& dialogs, const QStringList& names);

inline const QString kNoGbkSupport = QStringLiteral("系统缺少GBK编码支持，程序无法运行！");

} // namespace velmora
