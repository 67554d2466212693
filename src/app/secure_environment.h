// The environment of a program started with more rights than its user's (set-group-ID games):
// only what a desktop session needs to show a window, none of the search paths and plugin names
// with which the toolkit would load code from the user's own files.
#pragma once

#include <QByteArray>
#include <QList>

namespace tik {

// The search paths such a program gets instead of the user's.
inline constexpr char kSafePath[] = "/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games";
inline constexpr char kSafeDataDirs[] = "/usr/local/share:/usr/share";

// The environment to go on with, from the one inherited ("NAME=value" entries), in its order;
// an entry without "=" and a second entry of one name are dropped. Kept:
//  - as they are: the display and the session (DISPLAY, WAYLAND_DISPLAY, XAUTHORITY,
//    XDG_RUNTIME_DIR, XDG_SESSION_TYPE), the account (HOME, USER, LOGNAME), TERM, the user's
//    own folders (XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME: data, and where the account's
//    score files go), the scale factors (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS,
//    QT_AUTO_SCREEN_SCALE_FACTOR, QT_ENABLE_HIGHDPI_SCALING, QT_SCALE_FACTOR_ROUNDING_POLICY,
//    GDK_SCALE, GDK_DPI_SCALE) and the X input method's server (XMODIFIERS);
//  - the locale (LANG, LANGUAGE, LC_*) when its value names no path (no "/");
//  - names of plugins the toolkit looks up in the system's folders, when each item of the value
//    is a bare name (letters, digits, "_", "-", "." and ";" between items; no path and no
//    arguments such as "xcb:..."): QT_QPA_PLATFORM, QT_IM_MODULE, GTK_IM_MODULE;
//  - DBUS_SESSION_BUS_ADDRESS when every address in it is a "unix:" socket (no transport that
//    starts a program);
// then PATH=kSafePath and XDG_DATA_DIRS=kSafeDataDirs. Everything else goes: plugin paths,
// theme, style and module names, loader and library settings, and the desktop's name
// (XDG_CURRENT_DESKTOP, DESKTOP_SESSION, ...), which would have Qt load the desktop's platform
// theme, and with GTK's the modules named in the user's own GTK settings.
QList<QByteArray> keptEnvironment(const QList<QByteArray>& inherited);

// Whether the system started this process with more rights than its user's (set-user-ID or
// set-group-ID), whatever was given up since.
bool startedWithMoreRights();

// When startedWithMoreRights(), replaces this process's environment by keptEnvironment() of it.
// Call it before any toolkit object exists and before any other thread runs.
void keepOnlySafeEnvironment();

} // namespace tik
