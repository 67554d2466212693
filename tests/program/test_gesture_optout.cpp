// Tests of the gesture opt-out: the file named after the process in the board's gesture service's
// folder, made and removed as the screens of a game come to the front.
#include "app/controls.h"
#include "app/gesture_optout.h"
#include "app/shell.h"
#include "screens/sagsol.h"
#include "test_game.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tik;

// ETAP's gesture service runs on Linux: the Windows build makes no opt-out file.
#ifdef Q_OS_WIN
#define SKIP_WITHOUT_OPT_OUT_FILES() QSKIP("the board's gesture service is Linux's")
#else
#define SKIP_WITHOUT_OPT_OUT_FILES() (void)0
#endif

namespace {

QString pidName() {
    return QString::number(QCoreApplication::applicationPid());
}

// The names in a folder, hidden ones too.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

} // namespace

class GestureOptOutTest : public QObject {
    Q_OBJECT

private slots:
    void folderChoice_data() {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<bool>("moreRights");
        QTest::addColumn<QString>("folder");
        const QString service = QString::fromLatin1(kGestureOptOutFolder);
        QTest::newRow("unset") << QByteArray() << false << service;
        QTest::newRow("a test's folder")
            << QByteArrayLiteral("/tmp/t/disable") << false << QStringLiteral("/tmp/t/disable");
        QTest::newRow("a relative path") << QByteArrayLiteral("t/disable") << false << service;
        QTest::newRow("started with more rights")
            << QByteArrayLiteral("/tmp/t/disable") << true << service;
    }
    void folderChoice() {
        QFETCH(QByteArray, variable);
        QFETCH(bool, moreRights);
        QFETCH(QString, folder);
        QCOMPARE(gestureOptOutFolder(variable, moreRights), folder);
    }

    // Each step: a screen whose right button means something (or not) comes to the front, or the
    // program ends; then whether the file is there.
    void madeAndRemoved_data() {
        QTest::addColumn<QString>("steps"); // u: unused, U: used, e: end
        QTest::addColumn<QString>("present");
        QTest::newRow("an unused screen") << "u"
                                          << "1";
        QTest::newRow("then the digits") << "uU"
                                         << "10";
        QTest::newRow("digits, then unused again") << "uUu"
                                                   << "101";
        QTest::newRow("unused twice") << "uu"
                                      << "11";
        QTest::newRow("the digits first") << "Uu"
                                          << "01";
        QTest::newRow("the end") << "ue"
                                 << "10";
        QTest::newRow("nothing after the end") << "ueu"
                                               << "100";
        QTest::newRow("the end on the digits") << "uUe"
                                               << "100";
    }
    void madeAndRemoved() {
        SKIP_WITHOUT_OPT_OUT_FILES();
        QFETCH(QString, steps);
        QFETCH(QString, present);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        GestureOptOut optOut(dir.path(), 4242);
        QCOMPARE(optOut.filePath(), dir.filePath(QStringLiteral("4242")));
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QChar step = steps[i];
            if (step == QLatin1Char('e')) {
                optOut.end();
            } else {
                optOut.rightButtonUsed(step == QLatin1Char('U'));
            }
            const bool expected = present[i] == QLatin1Char('1');
            QCOMPARE(QFileInfo(optOut.filePath()).isFile(), expected);
            QCOMPARE(optOut.optedOut(), expected);
            QCOMPARE(entries(dir.path()), expected ? QStringList{"4242"} : QStringList());
        }
    }

    void theFileGoesWithTheProgram() {
        SKIP_WITHOUT_OPT_OUT_FILES();
        QTemporaryDir dir;
        {
            GestureOptOut optOut(dir.path(), 77);
            optOut.rightButtonUsed(false);
            QVERIFY(QFileInfo(dir.filePath(QStringLiteral("77"))).isFile());
        }
        QVERIFY(entries(dir.path()).isEmpty());
    }

    void nothingWhereTheFolderIsMissing() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("run/etap/right-click/disable"));
        GestureOptOut optOut(folder, 77);
        optOut.rightButtonUsed(false);
        QVERIFY(!optOut.optedOut());
        QVERIFY(entries(dir.path()).isEmpty()); // no folder made either
    }

    // A name already taken by what cannot be opened as this process's file: nothing is made or
    // followed, nothing removed, and the game is told it is not opted out.
    void aNameTakenIsLeftAlone_data() {
        QTest::addColumn<bool>("link");
        QTest::newRow("a folder of that name") << false;
        QTest::newRow("a link of that name") << true;
    }
    void aNameTakenIsLeftAlone() {
        SKIP_WITHOUT_OPT_OUT_FILES();
        QFETCH(bool, link);
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("77"));
        const QString target = dir.filePath(QStringLiteral("target"));
        if (link) {
            QVERIFY(QFile::link(target, name));
        } else {
            QVERIFY(QDir().mkdir(name));
        }
        GestureOptOut optOut(dir.path(), 77);
        optOut.rightButtonUsed(false);
        QVERIFY(!optOut.optedOut());
        QVERIFY(!QFileInfo::exists(target));
        optOut.end();
        QVERIFY(QFileInfo(name).isSymLink() == link);
        QVERIFY(link || QFileInfo(name).isDir());
    }

    // The whole game: the file is there on every screen but the digit task's.
    void eachScreenOfAGame_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("present");
        QTest::newRow("giris") << "giris" << true;
        QTest::newRow("tek") << "tek" << true;
        QTest::newRow("cift") << "cift" << true;
        QTest::newRow("sagsol") << "sagsol" << false;
        QTest::newRow("surukle") << "surukle" << true;
        QTest::newRow("bitis") << "bitis" << true;
        QTest::newRow("eniyiler") << "eniyiler" << true;
    }
    void eachScreenOfAGame() {
        SKIP_WITHOUT_OPT_OUT_FILES();
        QFETCH(QString, screen);
        QFETCH(bool, present);
        QTemporaryDir dir;
        TestGame game;
        game.game().shell().useGestureOptOut(dir.path());
        QVERIFY(game.reach(screen) != nullptr);
        QCOMPARE(game.front(), game.game().chain().find(screen));
        const QString file = dir.filePath(pidName());
        QCOMPARE(QFileInfo(file).isFile(), present);
        game.game().shell().endProgram();
        QVERIFY(game.ended());
        QVERIFY(entries(dir.path()).isEmpty());
    }

    // Opened before the entry screen: the first screen makes the file.
    void setBeforeTheFirstScreen() {
        SKIP_WITHOUT_OPT_OUT_FILES();
        QTemporaryDir dir;
        TestGame game;
        game.game().shell().useGestureOptOut(dir.path());
        QVERIFY(entries(dir.path()).isEmpty());
        game.game().chain().start();
        QCOMPARE(entries(dir.path()), QStringList{pidName()});
    }

    // The file cannot be made: the game plays on to its end, the digits lowered by the right
    // button as ever.
    void aFileThatCannotBeMadeChangesNothing() {
        QTemporaryDir dir;
        QVERIFY(QDir().mkdir(dir.filePath(pidName())));
        TestGame game;
        game.game().shell().useGestureOptOut(dir.path());
        auto* sagsol = qobject_cast<Sagsol*>(game.reach(QStringLiteral("sagsol")));
        QVERIFY(sagsol != nullptr);
        QVERIFY(!game.game().shell().gestureOptOut()->optedOut());
        QVERIFY(QFileInfo(dir.filePath(pidName())).isDir());
        QVERIFY(game.reach(QStringLiteral("eniyiler")) != nullptr);
        QVERIFY(QFileInfo(dir.filePath(pidName())).isDir());
    }

    // On the digit task the service's click (a real right press and release, no touch) lowers
    // the digit once.
    void theServicesClickLowersADigitOnce() {
        QTemporaryDir dir;
        TestGame game;
        game.game().shell().useGestureOptOut(dir.path());
        auto* sagsol = qobject_cast<Sagsol*>(game.reach(QStringLiteral("sagsol")));
        QVERIFY(sagsol != nullptr);
        QVERIFY(!QFileInfo::exists(dir.filePath(pidName())));
        Image* digit = sagsol->topsay(0);
        const int before = tagOf(digit).toInt();
        QVERIFY(before > 1);
        clickOn(digit, Qt::RightButton);
        QCOMPARE(tagOf(digit).toInt(), before - 1);
    }

    // A test's game is given no folder: nothing is made anywhere.
    void aGameWithoutAFolderMakesNothing() {
        TestGame game;
        QVERIFY(game.reach(QStringLiteral("tek")) != nullptr);
        QVERIFY(game.game().shell().gestureOptOut() == nullptr);
    }
};

QTEST_MAIN(GestureOptOutTest)
#include "test_gesture_optout.moc"
