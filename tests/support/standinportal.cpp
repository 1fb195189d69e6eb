/*
 * Puts a StandInPortal on a named session-bus connection of its own and takes both down in reverse
 * order; ensurePrivateBus re-executes the test under dbus-run-session, guarded by an environment
 * variable.
 */
#include "tests/support/standinportal.h"

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace velmora::test {

StandInPortalOnBus::StandInPortalOnBus()
    : bus_(std::make_unique<QDBusConnection>(
          QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("standin")))),
      portal_(std::make_unique<StandInPortal>(*bus_))
{
    bus_->registerObject(kPortalPath, portal_.get(), QDBusConnection::ExportAllSlots);
    bus_->registerService(kPortalService);
}

StandInPortalOnBus::~StandInPortalOnBus()
{
    bus_->unregisterService(kPortalService);
    bus_->unregisterObject(kPortalPath);
    // Session objects made by CreateSession are unregistered before the portal that owns them is
    // destroyed.
    for (const auto& s : portal_->sessions)
        bus_->unregisterObject(s.first);
    portal_.reset();
    bus_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("standin"));
}

void ensurePrivateBus(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("VELMORA_PRIVATE_BUS"))
        return;
    // Set before exec, so the re-executed process returns at the check above instead of running
    // dbus-run-session again.
    qputenv("VELMORA_PRIVATE_BUS", "1");
    std::vector<char*> args{const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("dbus-run-session", args.data());
    // Reached only when execvp failed.
    std::perror("dbus-run-session");
    std::exit(1);
}

} // namespace velmora::test
