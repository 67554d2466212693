// The environment of a program started with more rights: an allow-list of what a desktop needs.
#include "app/secure_environment.h"

#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <optional>

#ifdef Q_OS_LINUX
#include <sys/auxv.h>
#include <unistd.h>
#endif

namespace tik {

namespace {

enum class Value {
    Any,        // data: kept as it is
    NoPath,     // kept when it names no path
    BareNames,  // kept when each ';'-separated item is a bare plugin name
    UnixSocket, // kept when every ';'-separated bus address is a "unix:" socket
};

struct Rule {
    const char* name;
    Value value;
};

constexpr Rule kKept[] = {
    {"DISPLAY", Value::Any},
    {"WAYLAND_DISPLAY", Value::Any},
    {"XAUTHORITY", Value::Any},
    {"XDG_RUNTIME_DIR", Value::Any},
    {"XDG_SESSION_TYPE", Value::Any},
    {"HOME", Value::Any},
    {"USER", Value::Any},
    {"LOGNAME", Value::Any},
    {"TERM", Value::Any},
    {"XDG_CONFIG_HOME", Value::Any},
    {"XDG_DATA_HOME", Value::Any},
    {"XDG_CACHE_HOME", Value::Any},
    {"QT_SCALE_FACTOR", Value::Any},
    {"QT_SCREEN_SCALE_FACTORS", Value::Any},
    {"QT_AUTO_SCREEN_SCALE_FACTOR", Value::Any},
    {"QT_ENABLE_HIGHDPI_SCALING", Value::Any},
    {"QT_SCALE_FACTOR_ROUNDING_POLICY", Value::Any},
    {"GDK_SCALE", Value::Any},
    {"GDK_DPI_SCALE", Value::Any},
    {"XMODIFIERS", Value::Any},
    // The board's system turns accessibility on for every program: its on-screen keyboard opens
    // for the focused text field that an AT-SPI client sees.
    {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", Value::NoPath},
    {"LANG", Value::NoPath},
    {"LANGUAGE", Value::NoPath},
    {"QT_QPA_PLATFORM", Value::BareNames},
    {"QT_IM_MODULE", Value::BareNames},
    {"GTK_IM_MODULE", Value::BareNames},
    {"DBUS_SESSION_BUS_ADDRESS", Value::UnixSocket},
};

// The locale categories (LC_ALL, LC_CTYPE, ...): any LC_ name.
constexpr char kLocalePrefix[] = "LC_";

std::optional<Value> ruleFor(const QByteArray& name) {
    if (name.startsWith(kLocalePrefix) && name.size() > qsizetype(sizeof kLocalePrefix - 1)) {
        return Value::NoPath;
    }
    const auto rule = std::find_if(std::begin(kKept), std::end(kKept),
                                   [&name](const Rule& r) { return name == r.name; });
    return rule == std::end(kKept) ? std::nullopt : std::optional(rule->value);
}

bool isBareName(const QByteArray& item) {
    return !item.isEmpty() && std::all_of(item.begin(), item.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.';
    });
}

bool valueAllowed(Value kind, const QByteArray& value) {
    switch (kind) {
    case Value::Any:
        return true;
    case Value::NoPath:
        return !value.contains('/');
    case Value::BareNames: {
        const QList<QByteArray> items = value.split(';');
        return std::all_of(items.begin(), items.end(), isBareName);
    }
    case Value::UnixSocket: {
        const QList<QByteArray> addresses = value.split(';');
        return std::all_of(addresses.begin(), addresses.end(),
                           [](const QByteArray& a) { return a.startsWith("unix:"); });
    }
    }
    return false;
}

} // namespace

QList<QByteArray> keptEnvironment(const QList<QByteArray>& inherited) {
    QList<QByteArray> kept;
    QSet<QByteArray> seen;
    for (const QByteArray& entry : inherited) {
        const qsizetype equals = entry.indexOf('=');
        if (equals <= 0) {
            continue;
        }
        const QByteArray name = entry.left(equals);
        if (seen.contains(name)) {
            continue; // the C library and Qt read the first one; no second one may differ
        }
        seen.insert(name);
        const std::optional<Value> rule = ruleFor(name);
        if (rule.has_value() && valueAllowed(*rule, entry.mid(equals + 1))) {
            kept.append(entry);
        }
    }
    kept.append(QByteArrayLiteral("PATH=") + kSafePath);
    kept.append(QByteArrayLiteral("XDG_DATA_DIRS=") + kSafeDataDirs);
    return kept;
}

bool startedWithMoreRights() {
#ifdef Q_OS_LINUX
    return ::getauxval(AT_SECURE) != 0;
#else
    return false; // installed with more rights on Linux only
#endif
}

void keepOnlySafeEnvironment() {
#ifdef Q_OS_LINUX
    if (!startedWithMoreRights()) {
        return;
    }
    QList<QByteArray> inherited;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        inherited.append(QByteArray(*entry));
    }
    const QList<QByteArray> kept = keptEnvironment(inherited);
    if (::clearenv() != 0) {
        std::abort(); // the user's environment would stay
    }
    for (const QByteArray& entry : kept) {
        const qsizetype equals = entry.indexOf('=');
        if (::setenv(entry.left(equals).constData(), entry.mid(equals + 1).constData(), 1) != 0) {
            std::abort();
        }
    }
#endif
}

} // namespace tik
