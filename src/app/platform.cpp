// Platform choice at start-up: native Wayland or X11, no bus launched, a clear word without
// display.
#include "app/platform.h"

#include <QFileInfo>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <cstdio>
#include <io.h>
#include <windows.h>
#else
#include <cstdio>
#include <unistd.h>
#endif

namespace tik {

namespace {

// An address that no bus library can connect to: asking for the session bus fails at once.
const QByteArray kNoSessionBus = QByteArrayLiteral("disabled:");

// libdbus looks for the session bus in DBUS_SESSION_BUS_ADDRESS, then at XDG_RUNTIME_DIR/bus
// (the per-user bus of a systemd session); failing both, it launches one.
bool sessionBusReachable(const QProcessEnvironment& env) {
    if (!env.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")).isEmpty()) {
        return true;
    }
    const QString runtime = env.value(QStringLiteral("XDG_RUNTIME_DIR"));
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

} // namespace

PlatformChoice choosePlatform(const QProcessEnvironment& env) {
    PlatformChoice choice;
    auto set = [&env](const char* name) { return !env.value(QLatin1String(name)).isEmpty(); };
    if (!sessionBusReachable(env)) {
        choice.sessionBus = kNoSessionBus;
    }
    if (set("QT_QPA_PLATFORM")) {
        return choice; // the user's choice stands
    }
#ifdef Q_OS_LINUX
    const bool x11 = set("DISPLAY");
    const bool wayland = set("WAYLAND_DISPLAY") ||
                         env.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
    if (!x11 && !wayland) {
        choice.canStart = false;
        choice.problem = QStringLiteral(
            "tikmaraton: no display found (DISPLAY is not set); start it from a desktop session.");
        return choice;
    }
    if (wayland) {
        // Qt tries the platforms in order: XWayland serves where the Wayland plugin is missing.
        choice.platform = x11 ? QByteArrayLiteral("wayland;xcb") : QByteArrayLiteral("wayland");
    }
#endif
    return choice;
}

void applyPlatformChoice(const PlatformChoice& choice) {
    if (!choice.platform.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", choice.platform);
    }
    if (!choice.sessionBus.isEmpty()) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", choice.sessionBus);
    }
}

void useStartingConsole() {
#ifdef Q_OS_WIN
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const bool redirected = output != nullptr && output != INVALID_HANDLE_VALUE &&
                            GetFileType(output) != FILE_TYPE_UNKNOWN;
    if (!redirected && AttachConsole(ATTACH_PARENT_PROCESS)) {
        SetConsoleOutputCP(CP_UTF8);
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
#endif
}

bool isTerminal(std::FILE* stream) {
#ifdef Q_OS_WIN
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

} // namespace tik
