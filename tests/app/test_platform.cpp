// Tests of the start-up platform choice: native Wayland, the user's choice, no display, no bus.
#include "app/platform.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tik;

// Drives choosePlatform with environments made up row by row and checks its answer: whether the
// program can start, which platform it should ask Qt for and whether the session bus is switched
// off. The environments are built from plain NAME=value strings and passed in as objects, so those
// rows don't depend on the machine's own variables. A separate test hands a finished choice to
// applyPlatformChoice and reads the process environment back, saving the two variables first and
// restoring them last.
class PlatformTest : public QObject {
    Q_OBJECT

private:
    static QProcessEnvironment environment(const QStringList& variables) {
        // Starts empty, so nothing of the test run's own environment gets into a row.
        QProcessEnvironment env;
        for (const QString& v : variables) {
            // Only the first = separates name from value, and later ones stay in the value:
            // DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus gives the value
            // unix:path=/run/user/1000/bus. An entry such as XDG_RUNTIME_DIR= is inserted with an
            // empty value and still counts as present.
            env.insert(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
        }
        return env;
    }

    static void restore(const char* name, const QByteArray& value) {
        // qgetenv returns an empty array for an unset variable, so an empty saved value is put
        // back by unsetting.
        if (value.isEmpty()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }

private slots:
    void choice_data() {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<bool>("canStart");
        QTest::addColumn<QByteArray>("platform");
        // The display and the platform are chosen on Linux; elsewhere the system's own platform
        // is always there and Qt's choice stands.
        const auto row = [](const char* name, const QStringList& variables, bool canStart,
                            const QByteArray& platform) {
#ifdef Q_OS_LINUX
            QTest::newRow(name) << variables << canStart << platform;
#else
            Q_UNUSED(canStart);
            Q_UNUSED(platform);
            QTest::newRow(name) << variables << true << QByteArray();
#endif
        };
        // An empty platform means that nothing is chosen here and Qt's own choice stands.
        row("X11 session", QStringList{"DISPLAY=:0"}, true, QByteArray());
        // Qt tries the listed platforms in order, so xcb is the fallback if Wayland fails. It is
        // listed only where DISPLAY is set too; compare the row without XWayland.
        row("Wayland with XWayland", QStringList{"DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0"}, true,
            QByteArray("wayland;xcb"));
        row("Wayland session type", QStringList{"DISPLAY=:1", "XDG_SESSION_TYPE=wayland"}, true,
            QByteArray("wayland;xcb"));
        // The user's QT_QPA_PLATFORM wins over the Wayland display, and the empty result leaves it
        // in force.
        row("Wayland, user chose xcb",
            QStringList{"DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=xcb"}, true,
            QByteArray());
        row("Wayland without XWayland", QStringList{"WAYLAND_DISPLAY=wayland-0"}, true,
            QByteArray("wayland"));
        row("X11 session type", QStringList{"DISPLAY=:0", "XDG_SESSION_TYPE=x11"}, true,
            QByteArray());
        row("no display", QStringList{}, false, QByteArray());
        row("no display, session type tty", QStringList{"XDG_SESSION_TYPE=tty"}, false,
            QByteArray());
        // A platform chosen by the user counts as startable even with no display variable set.
        row("no display, offscreen chosen", QStringList{"QT_QPA_PLATFORM=offscreen"}, true,
            QByteArray());
    }
    void choice() {
        QFETCH(QStringList, variables);
        QFETCH(bool, canStart);
        QFETCH(QByteArray, platform);
        const PlatformChoice choice = choosePlatform(environment(variables));
        QCOMPARE(choice.canStart, canStart);
        QCOMPARE(choice.platform, platform);
        // A problem text is present exactly when the program can't start.
        QCOMPARE(choice.problem.isEmpty(), canStart);
        if (!canStart) {
            QVERIFY(choice.problem.contains(QLatin1String("no display")));
            QVERIFY(!choice.problem.contains(QLatin1Char('\n')));
        }
    }

    // Where a session bus runs, it is left alone (accessibility tools use it); where none does,
    // none is launched: the session bus is switched off before Qt starts.
    void sessionBus_data() {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<bool>("busSocket"); // XDG_RUNTIME_DIR/bus exists
        QTest::addColumn<bool>("switchedOff");
        QTest::newRow("bus address set")
            << QStringList{"DISPLAY=:0", "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus"}
            << false << false;
        QTest::newRow("per-user bus in the runtime folder")
            << QStringList{"DISPLAY=:0"} << true << false;
        QTest::newRow("bare window manager, no bus") << QStringList{"DISPLAY=:0"} << false << true;
        // The variable is present but empty, so sessionBus() does not put its temporary folder in
        // its place.
        QTest::newRow("no bus, no runtime folder")
            << QStringList{"DISPLAY=:0", "XDG_RUNTIME_DIR="} << false << true;
        QTest::newRow("no bus, user's platform")
            << QStringList{"QT_QPA_PLATFORM=offscreen"} << false << true;
    }
    void sessionBus() {
        QFETCH(QStringList, variables);
        QFETCH(bool, busSocket);
        QFETCH(bool, switchedOff);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        if (busSocket) {
            // A plain empty file stands in for the socket; it is closed at the end of this block
            // but stays on disk until runtime is destroyed.
            QFile bus(runtime.filePath(QStringLiteral("bus")));
            QVERIFY(bus.open(QIODevice::WriteOnly));
        }
        QProcessEnvironment env = environment(variables);
        if (!env.contains(QStringLiteral("XDG_RUNTIME_DIR"))) {
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        }
        const PlatformChoice choice = choosePlatform(env);
        QCOMPARE(choice.sessionBus.isEmpty(), !switchedOff);
        if (switchedOff) {
            QCOMPARE(choice.sessionBus, QByteArray("disabled:"));
        }
    }

    // The choice reaches the environment that QApplication reads.
    void apply() {
        const QByteArray platformBefore = qgetenv("QT_QPA_PLATFORM");
        const QByteArray busBefore = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        PlatformChoice choice;
        choice.platform = "wayland;xcb";
        choice.sessionBus = "disabled:";
        applyPlatformChoice(choice);
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("wayland;xcb"));
        QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray("disabled:"));
        // A default choice has empty fields, which must not overwrite or unset the values written
        // by the first call.
        applyPlatformChoice(PlatformChoice{}); // nothing chosen: nothing changed
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("wayland;xcb"));
        QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray("disabled:"));
        restore("QT_QPA_PLATFORM", platformBefore);
        restore("DBUS_SESSION_BUS_ADDRESS", busBefore);
    }
};

// Runs on QCoreApplication, so the tests need no display and no platform plugin is loaded.
QTEST_GUILESS_MAIN(PlatformTest)
#include "test_platform.moc"
