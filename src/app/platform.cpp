// Platform choice at start-up: XWayland in Wayland sessions, a clear word when there is no display.
#include "app/platform.h"

namespace tik {

PlatformChoice choosePlatform(const QProcessEnvironment& env) {
    PlatformChoice choice;
    auto set = [&env](const char* name) { return !env.value(QLatin1String(name)).isEmpty(); };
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
    if (wayland && x11) {
        choice.platform = "xcb";
    }
#endif
    return choice;
}

} // namespace tik
