// Tests of the start-up platform choice: XWayland under Wayland, the user's choice, no display.
#include "app/platform.h"

#include <QTest>

using namespace tik;

// Feeds made-up environments to choosePlatform and compares the whole answer: whether the program
// can start, which platform to force and whether a problem is reported. An empty platform means
// that nothing is forced.
class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void choice_data() {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<bool>("canStart");
        QTest::addColumn<QByteArray>("platform");
        QTest::newRow("X11 session") << QStringList{"DISPLAY=:0"} << true << QByteArray();
        QTest::newRow("Wayland with XWayland")
            << QStringList{"DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0"} << true << QByteArray("xcb");
        // The session type alone marks Wayland; WAYLAND_DISPLAY is not needed.
        QTest::newRow("Wayland session type")
            << QStringList{"DISPLAY=:1", "XDG_SESSION_TYPE=wayland"} << true << QByteArray("xcb");
        // Differs from the row with XWayland only in the user's setting, which wins over "xcb".
        QTest::newRow("Wayland, user chose wayland")
            << QStringList{"DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=wayland"}
            << true << QByteArray();
        QTest::newRow("Wayland without XWayland")
            << QStringList{"WAYLAND_DISPLAY=wayland-0"} << true << QByteArray();
        QTest::newRow("no display") << QStringList{} << false << QByteArray();
        QTest::newRow("no display, offscreen chosen")
            << QStringList{"QT_QPA_PLATFORM=offscreen"} << true << QByteArray();
    }
    void choice() {
        QFETCH(QStringList, variables);
        QFETCH(bool, canStart);
        QFETCH(QByteArray, platform);
        // Filled from the row alone, so the variables of the machine running the test play no
        // part.
        QProcessEnvironment env;
        for (const QString& v : variables) {
            // Splits at the first "=": "DISPLAY=:0" gives the name DISPLAY and the value ":0".
            env.insert(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
        }
        const PlatformChoice choice = choosePlatform(env);
        QCOMPARE(choice.canStart, canStart);
        QCOMPARE(choice.platform, platform);
        // A problem text must be there exactly when the program cannot start.
        QCOMPARE(choice.problem.isEmpty(), canStart);
    }
};

// No GUI application is made, so the test itself needs no display.
QTEST_GUILESS_MAIN(PlatformTest)
#include "test_platform.moc"
