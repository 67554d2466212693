// Tests of the environment a program started with more rights goes on with.
#include "app/secure_environment.h"

#include <QTest>

using namespace tik;

// Feeds lists of NAME=value entries to keptEnvironment and compares the outcome, in order, with
// the entries that should survive plus two fixed search paths. The rows show the rule from both
// sides: which names pass, and which values make an otherwise accepted name drop out. Two further
// tests look at the fixed paths themselves and at keepOnlySafeEnvironment, which has to leave the
// process environment alone when the program runs with its user's ordinary rights.
class SecureEnvironmentTest : public QObject {
    Q_OBJECT

private:
    static QList<QByteArray> entries(const QStringList& list) {
        QList<QByteArray> out;
        for (const QString& entry : list) {
            // keptEnvironment works on raw bytes, so the readable strings of the rows are turned
            // into UTF-8 here, for the input and the expected list alike.
            out.append(entry.toUtf8());
        }
        return out;
    }

private slots:
    void kept_data() {
        QTest::addColumn<QStringList>("inherited");
        QTest::addColumn<QStringList>("kept"); // before the safe PATH and XDG_DATA_DIRS
        // SHELL and the user's PATH are missing from the second list. The others keep their
        // inherited order, which the comparison in kept() also checks.
        QTest::newRow("an X11 session")
            << QStringList{"DISPLAY=:0",
                           "XAUTHORITY=/home/ali/.Xauthority",
                           "HOME=/home/ali",
                           "USER=ali",
                           "LOGNAME=ali",
                           "SHELL=/bin/bash",
                           "PATH=/home/ali/bin:/usr/bin",
                           "XDG_RUNTIME_DIR=/run/user/1000",
                           "XDG_SESSION_TYPE=x11",
                           "TERM=xterm-256color"}
            << QStringList{"DISPLAY=:0",           "XAUTHORITY=/home/ali/.Xauthority",
                           "HOME=/home/ali",       "USER=ali",
                           "LOGNAME=ali",          "XDG_RUNTIME_DIR=/run/user/1000",
                           "XDG_SESSION_TYPE=x11", "TERM=xterm-256color"};
        // Only DISPLAY survives. Values without a path go as well, for example
        // QT_STYLE_OVERRIDE=kvantum, because a bare name is enough to select a plugin.
        // XDG_DATA_DIRS is dropped whole, although it also lists /usr/share; the fixed value is
        // added instead.
        QTest::newRow("plugin paths and names")
            << QStringList{"DISPLAY=:0",
                           "QT_PLUGIN_PATH=/home/ali/plugins",
                           "QT_QPA_PLATFORM_PLUGIN_PATH=/home/ali/plugins/platforms",
                           "QT_QPA_GENERIC_PLUGINS=evdevmouse,probe",
                           "QT_QPA_PLATFORMTHEME=gtk3",
                           "QT_STYLE_OVERRIDE=kvantum",
                           "QT_XCB_GL_INTEGRATION=xcb_egl",
                           "QT_WAYLAND_SHELL_INTEGRATION=xdg-shell",
                           "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=wayland-egl",
                           "QT_WAYLAND_DECORATION=bradient",
                           "QT_DEBUG_PLUGINS=1",
                           "QT_LOGGING_CONF=/home/ali/log.ini",
                           "QT_ACCESSIBILITY=1",
                           "GTK_MODULES=canberra-gtk-module",
                           "GTK_PATH=/home/ali/gtk",
                           "GIO_EXTRA_MODULES=/home/ali/gio",
                           "GIO_MODULE_DIR=/home/ali/gio",
                           "FONTCONFIG_FILE=/home/ali/fonts.conf",
                           "FONTCONFIG_PATH=/home/ali/fonts",
                           "LD_PRELOAD=/home/ali/x.so",
                           "LD_LIBRARY_PATH=/home/ali/lib",
                           "LIBGL_DRIVERS_PATH=/home/ali/dri",
                           "XDG_CONFIG_DIRS=/home/ali/etc",
                           "XDG_DATA_DIRS=/home/ali/share:/usr/share"}
            << QStringList{"DISPLAY=:0"};
        // These variables hold no path, yet Qt reads the desktop's name to pick a platform theme,
        // so they go while the display's own variable stays.
        QTest::newRow("the desktop's name selects a theme plugin")
            << QStringList{"XDG_CURRENT_DESKTOP=XFCE",
                           "XDG_SESSION_DESKTOP=xfce",
                           "DESKTOP_SESSION=xfce",
                           "KDE_FULL_SESSION=true",
                           "GNOME_DESKTOP_SESSION_ID=this-is-deprecated",
                           "WAYLAND_DISPLAY=wayland-0"}
            << QStringList{"WAYLAND_DISPLAY=wayland-0"};
        // Values pass unchanged, including those with more = signs: in
        // QT_SCREEN_SCALE_FACTORS=HDMI-1=2;eDP-1=1 the name ends at the first one.
        QTest::newRow("scale factors and the user's folders")
            << QStringList{"QT_SCALE_FACTOR=1.5",
                           "QT_SCREEN_SCALE_FACTORS=HDMI-1=2;eDP-1=1",
                           "QT_AUTO_SCREEN_SCALE_FACTOR=0",
                           "QT_ENABLE_HIGHDPI_SCALING=1",
                           "QT_SCALE_FACTOR_ROUNDING_POLICY=PassThrough",
                           "GDK_SCALE=2",
                           "GDK_DPI_SCALE=0.5",
                           "XDG_CONFIG_HOME=/home/ali/.config",
                           "XDG_DATA_HOME=/home/ali/.local/share",
                           "XDG_CACHE_HOME=/home/ali/.cache"}
            << QStringList{"QT_SCALE_FACTOR=1.5",
                           "QT_SCREEN_SCALE_FACTORS=HDMI-1=2;eDP-1=1",
                           "QT_AUTO_SCREEN_SCALE_FACTOR=0",
                           "QT_ENABLE_HIGHDPI_SCALING=1",
                           "QT_SCALE_FACTOR_ROUNDING_POLICY=PassThrough",
                           "GDK_SCALE=2",
                           "GDK_DPI_SCALE=0.5",
                           "XDG_CONFIG_HOME=/home/ali/.config",
                           "XDG_DATA_HOME=/home/ali/.local/share",
                           "XDG_CACHE_HOME=/home/ali/.cache"};
        // Three entries fall out for different reasons: LC_TIME has a path as its value, LC_= has
        // nothing after the prefix, and LOCPATH names a folder to load locales from.
        QTest::newRow("the locale, unless it names a path")
            << QStringList{"LANG=tr_TR.UTF-8",         "LANGUAGE=tr:en", "LC_ALL=C.UTF-8",
                           "LC_TIME=/home/ali/locale", "LC_=x",          "LOCPATH=/home/ali/locale"}
            << QStringList{"LANG=tr_TR.UTF-8", "LANGUAGE=tr:en", "LC_ALL=C.UTF-8"};
        // A list separated by semicolons is accepted, and so is the @im= form of XMODIFIERS;
        // neither contains a path.
        QTest::newRow("plugin names, bare")
            << QStringList{"QT_QPA_PLATFORM=wayland;xcb", "QT_IM_MODULE=ibus",
                           "GTK_IM_MODULE=fcitx", "XMODIFIERS=@im=ibus"}
            << QStringList{"QT_QPA_PLATFORM=wayland;xcb", "QT_IM_MODULE=ibus",
                           "GTK_IM_MODULE=fcitx", "XMODIFIERS=@im=ibus"};
        // The whole entry goes, not just the part after the colon, so no offscreen platform is
        // left behind.
        QTest::newRow("a platform with arguments")
            << QStringList{"QT_QPA_PLATFORM=offscreen:configfile=/home/ali/screens.json"}
            << QStringList{};
        // An absolute path, a relative path and a path behind a plain name are each enough to drop
        // the entry.
        QTest::newRow("plugin names that are paths")
            << QStringList{"QT_QPA_PLATFORM=/home/ali/libqevil.so", "QT_IM_MODULE=../../../ali/im",
                           "GTK_IM_MODULE=ibus:/home/ali/im.so"}
            << QStringList{};
        // A value with no name in it is dropped, both when it is empty and when it is only a
        // separator.
        QTest::newRow("empty plugin names")
            << QStringList{"QT_QPA_PLATFORM=", "QT_IM_MODULE=;"} << QStringList{};
        QTest::newRow("a session bus socket")
            << QStringList{"DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus"}
            << QStringList{"DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus"};
        // A bus address may list several alternatives separated by semicolons. The first one here
        // is an ordinary socket, but the unixexec one would run a program, so the entry is dropped
        // as a whole.
        QTest::newRow("a bus address that starts a program")
            << QStringList{"DBUS_SESSION_BUS_ADDRESS=unix:path=/x;unixexec:path=/home/ali/bus"}
            << QStringList{};
        QTest::newRow("a bus that would be launched")
            << QStringList{"DBUS_SESSION_BUS_ADDRESS=autolaunch:"} << QStringList{};
        // The first entry of a name is the one that stays: DISPLAY=:0 is kept and DISPLAY=:1
        // dropped. Without this rule the result could hold two values for one name, and which one
        // counts would depend on the reader.
        QTest::newRow("a second entry of one name")
            << QStringList{"DISPLAY=:0", "QT_QPA_PLATFORM=xcb", "DISPLAY=:1",
                           "QT_QPA_PLATFORM=/home/ali/x"}
            << QStringList{"DISPLAY=:0", "QT_QPA_PLATFORM=xcb"};
        // The first entry has an empty name and the second has no = at all; both are skipped and
        // the valid entry after them is still kept.
        QTest::newRow("entries without a name")
            << QStringList{"=:0", "DISPLAY", "HOME=/home/ali"} << QStringList{"HOME=/home/ali"};
        QTest::newRow("a test's setting file")
            << QStringList{"TIKMARATON_SETTING_FILE=/home/ali/tikmaraton.conf", "HOME=/home/ali"}
            << QStringList{"HOME=/home/ali"};
        QTest::newRow("accessibility on, as the board's system turns it on")
            << QStringList{"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "HOME=/home/ali"}
            << QStringList{"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "HOME=/home/ali"};
        QTest::newRow("a test's right-click folder")
            << QStringList{"TIKMARATON_RIGHT_CLICK_FOLDER=/home/ali/disable", "HOME=/home/ali"}
            << QStringList{"HOME=/home/ali"};
        // Names are matched with their case, so lc_all is not taken for LC_ALL.
        QTest::newRow("names differ in case")
            << QStringList{"display=:0", "Home=/tmp", "lc_all=C"} << QStringList{};
    }

    void kept() {
        QFETCH(QStringList, inherited);
        QFETCH(QStringList, kept);
        // PATH and XDG_DATA_DIRS come last, in this order, in every row, even where nothing
        // inherited is kept. Changing their order or adding a third fixed entry in keptEnvironment
        // means changing this list too.
        const QList<QByteArray> expected =
            entries(kept) + QList<QByteArray>{QByteArray("PATH=") + kSafePath,
                                              QByteArray("XDG_DATA_DIRS=") + kSafeDataDirs};
        QCOMPARE(keptEnvironment(entries(inherited)), expected);
    }

    // The safe search paths name only the system's folders.
    void safePathsAreTheSystems() {
        // An empty element, as in /usr/bin::/bin, would fail the check below. That matters because
        // an empty element of PATH means the current folder.
        for (const QByteArray& folder :
             QByteArray(kSafePath).split(':') + QByteArray(kSafeDataDirs).split(':')) {
            // The slash after /usr is part of the test, so a folder such as /usrlocal does not
            // pass.
            QVERIFY2(folder.startsWith("/usr/") || folder == "/bin", folder.constData());
        }
    }

    // A test run is started with its user's rights: the environment stays as it is.
    void untouchedWithoutMoreRights() {
        // The rest of the test holds only under this condition, so it is checked first and ends
        // the test if it is not met.
        QVERIFY(!startedWithMoreRights());
        // The made-up name appears in no row of kept entries, so its survival shows that no
        // filtering took place.
        qputenv("TIK_SECURE_ENVIRONMENT_PROBE", "kept");
        keepOnlySafeEnvironment();
        QCOMPARE(qgetenv("TIK_SECURE_ENVIRONMENT_PROBE"), QByteArray("kept"));
        qunsetenv("TIK_SECURE_ENVIRONMENT_PROBE");
    }
};

QTEST_GUILESS_MAIN(SecureEnvironmentTest)
#include "test_secure_environment.moc"
