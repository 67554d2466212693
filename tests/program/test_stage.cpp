// Tests of the stage: one window, every screen a layer of it, laid out from its own size.
#include "test_game.h"

#include "app/controls.h"
#include "app/screen.h"
#include "program/layout_dump.h"
#include "program/screens.h"
#include "screens/number_order.h"
#include "screens/sure.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>
#include <cmath>

using namespace tik;

namespace {

// The design, typed once here and never read from the program: where each control stands (in
// twips, from its screen's or its frame's top-left corner), its text and its font size in points
// (0: not checked).
struct DesignControl {
    QString screen;
    QString name;
    QString frame; // empty: the screen
    QRect twips;
    QString text; // null: not checked
    double points = 0;
};

QString indexed(const char* name, int i) {
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(name)).arg(i);
}

QList<DesignControl> design() {
    QList<DesignControl> d;
    auto add = [&d](const char* screen, const QString& name, const char* frame, QRect twips,
                    const QString& text = QString(), double points = 0) {
        d.append(
            {QString::fromLatin1(screen), name, QString::fromLatin1(frame), twips, text, points});
    };
    // The entry screen.
    add("giris", "Frame1", "", {900, 1710, 11085, 5145});
    add("giris", "Label4", "", {10440, 8505, 1545, 420}, "Tıkmaraton 1.0", 8.25);
    add("giris", "Label3", "", {2115, 7020, 8025, 1815}, QString(), 14.25);
    add("giris", "Label2", "", {360, 720, 11940, 1455}, "Tıkmaraton", 36);
    add("giris", "Label5", "", {405, 675, 11940, 1455}, "Tıkmaraton", 36);
    add("giris", "kullanici", "Frame1", {3420, 2385, 3210, 510}, "", 15.75);
    add("giris", "sinifim", "Frame1", {7020, 2385, 1500, 480});
    add("giris", "tamam", "Frame1", {4275, 3285, 1365, 510}, "Tamam", 14.25);
    add("giris", "cikis", "Frame1", {4275, 3960, 1365, 510}, "Çıkış", 14.25);
    add("giris", "Label6", "Frame1", {270, 90, 10590, 690}, "Adını yaz ve Tamam butonuna bas.", 24);
    add("giris", "Label1", "Frame1", {3510, 1485, 3075, 510}, "Kullanıcının;", 12);
    add("giris", "Label7", "Frame1", {3465, 2025, 3075, 510}, "Adı Soyadı", 12);
    add("giris", "Label8", "Frame1", {6210, 2025, 3075, 510}, "Sınıfı", 12);

    // The number-order twins.
    add("tek", "Label1", "", {765, 450, 7800, 780}, "Aşağıdaki sayılara sırası ile tıkla.");
    add("tek", "uyari", "", {1260, 3195, 10275, 3210}, "Sıra bu sayıda değil !", 72);
    const QPoint tekTiles[9] = {{10305, 6705}, {1035, 1845}, {4545, 6840},
                                {10350, 1755}, {3510, 4680}, {3555, 1755},
                                {8325, 4455},  {6300, 1620}, {855, 6075}};
    add("cift", "Label1", "", {495, 450, 8250, 690}, "Aşağıdaki sayılara sırası ile çift tıkla.");
    add("cift", "uyari", "", {1305, 2790, 10275, 3210}, "Sıra bu sayıda değil !", 72);
    const QPoint ciftTiles[9] = {{1440, 6615}, {5895, 1890},  {3555, 4545},
                                 {7650, 6615}, {1260, 2115},  {4590, 6615},
                                 {8415, 4455}, {10350, 1350}, {10485, 6705}};
    for (int i = 0; i < 9; ++i) {
        add("tek", indexed("sayim", i), "", QRect(tekTiles[i], QSize(930, 1575)));
        add("cift", indexed("sayim", i), "", QRect(ciftTiles[i], QSize(930, 1575)));
    }

    // The digit sort.
    add("sagsol", "Label1", "", {360, 180, 8340, 2580}, QString(), 26.25);
    add("sagsol", "uyari", "", {45, 6390, 11805, 1410}, "Bravo doğru sıralama bu işte", 48);
    const int digitLefts[9] = {270, 1575, 2910, 4275, 5625, 6930, 8235, 9540, 10845};
    const int sourceLefts[9] = {8055, 7065, 6075, 5085, 4095, 3105, 2115, 1125, 135};
    for (int i = 0; i < 9; ++i) {
        add("sagsol", indexed("topsay", i), "", {digitLefts[i], 3630, 930, 1575});
        add("sagsol", indexed("topsay", 11 + i), "", {sourceLefts[i], 7245, 930, 1575});
    }

    // The colour drag: chip, frame, outline and caption of each colour.
    struct Colour {
        const char* tag;
        QPoint chip;
        int frame;
        int outline;
        int caption;
        const char* text;
    };
    const Colour colours[8] = {
        {"sari", {10845, 2205}, 1125, 1035, 1125, "Sarı"},
        {"kırmızı", {8010, 2340}, 2430, 2340, 2430, "Kırmızı"},
        {"yeşil", {10845, 4995}, 3735, 3645, 3735, "Yeşil"},
        {"mavi", {2970, 2070}, 5040, 4950, 5040, "Mavi"},
        {"pembe", {3600, 4590}, 6345, 6255, 6345, "Pembe"},
        {"gri", {180, 3915}, 7650, 7560, 7650, "Gri"},
        {"beyaz", {5580, 2520}, 8955, 8865, 8955, "Beyaz"},
        {"siyah", {270, 2205}, 10260, 10170, 10215, "Siyah"},
    };
    for (int i = 0; i < 8; ++i) {
        const Colour& c = colours[i];
        const QString tag = QString::fromUtf8(c.tag);
        add("surukle", "k_" + tag, "", QRect(c.chip, QSize(735, 780)));
        add("surukle", "h_" + tag, "", {c.frame, 6840, 960, 1050});
        add("surukle", QStringLiteral("Shape%1").arg(i + 1), "", {c.outline, 6705, 1140, 1320});
        add("surukle", QStringLiteral("Label%1").arg(i + 1), "", {c.caption, 8100, 960, 330},
            QString::fromUtf8(c.text), 9.75);
    }
    add("surukle", "Label9", "", {360, 270, 8070, 1275},
        "Aşağıdaki renk kutularını uygun yerlere sürükleyiniz.", 26.25);
    add("surukle", "mesaj", "", {315, 3555, 11760, 2400}, "Yanlış rengi getirdin.", 48);

    // The result screen.
    add("bitis", "isim", "", {0, 405, 11985, 1635});
    add("bitis", "Label1", "", {0, 2385, 11985, 1770}, "Toplam Süre", 80.25);
    add("bitis", "Frame1", "", {0, 4455, 11985, 3480});
    add("bitis", "mxn", "", {405, 7965, 1410, 465});
    add("bitis", "dk", "Frame1", {135, 315, 2805, 2985}, QString(), 120);
    add("bitis", "dkalt", "Frame1", {180, 315, 2805, 2985}, QString(), 120);
    const int mnLefts[4] = {4095, 5490, 8010, 9405};
    for (int i = 0; i < 4; ++i) {
        const QString mn = QStringLiteral("mn%1").arg(i + 1);
        add("bitis", mn, "Frame1", {mnLefts[i], 315, 1410, 2985}, QString(), 120);
        add("bitis", mn + "alt", "Frame1", {mnLefts[i] + 45, 315, 1410, 2985}, QString(), 120);
    }
    const QPoint dots[8] = {{3375, 1035}, {3375, 1800}, {7290, 1800}, {7290, 1035},
                            {3420, 1035}, {3420, 1800}, {7335, 1800}, {7335, 1035}};
    for (int i = 0; i < 8; ++i) {
        add("bitis", indexed("Shape1", i), "Frame1", QRect(dots[i], QSize(330, 375)));
    }

    // The best list.
    add("eniyiler", "Label1", "", {2205, 405, 8070, 1005}, "En iyiler sayfası", 36);
    add("eniyiler", "Shape1", "", {2160, 360, 8160, 8340});
    add("eniyiler", "alt", "", {10845, 7965, 645, 735});
    add("eniyiler", "ust", "", {10845, 7110, 645, 735});
    add("eniyiler", "cikis", "", {11025, 180, 825, 870}, "Çıkış", 13.5);
    for (int i = 0; i < 10; ++i) {
        const QString row = indexed("hs", i);
        const QByteArray frame = row.toLatin1();
        add("eniyiler", row, "", {2205, 1440 + 720 * i, 8070, 690});
        add("eniyiler", indexed("sno", i), frame, {360, 90, 600, 645}, QString(), 24);
        add("eniyiler", indexed("Label2", i), frame, {1665, 90, 3345, 645});
        add("eniyiler", indexed("hn5", i), frame, {5535, 135, 480, 495}, QString(), 24);
        add("eniyiler", indexed("Label3", i), frame, {6075, 90, 90, 495}, ":", 24);
        add("eniyiler", indexed("hn1", i), frame, {6165, 135, 390, 495}, QString(), 24);
        add("eniyiler", indexed("hn2", i), frame, {6540, 135, 390, 495}, QString(), 24);
        add("eniyiler", indexed("Label4", i), frame, {6960, 90, 90, 495}, ":", 24);
        add("eniyiler", indexed("hn3", i), frame, {7065, 135, 390, 495}, QString(), 24);
        add("eniyiler", indexed("hn4", i), frame, {7440, 135, 390, 495}, QString(), 24);
    }

    // The stopwatch: its controls from its own top-left corner.
    add("sure", "cik", "", {2160, 0, 285, 285}, "X");
    add("sure", "hn5", "", {45, 225, 480, 585}, QString(), 24);
    add("sure", "Label2", "", {585, 180, 90, 585}, ":", 24);
    add("sure", "hn1", "", {675, 225, 390, 585}, QString(), 24);
    add("sure", "hn2", "", {1050, 225, 390, 585}, QString(), 24);
    add("sure", "hn3", "", {1575, 225, 390, 585}, QString(), 24);
    add("sure", "hn4", "", {1950, 225, 390, 585}, QString(), 24);
    add("sure", "Label1", "", {1470, 180, 90, 585}, ":", 24);
    return d;
}

const QRect kSureTwips(9510, 0, 2430, 810);

// The scale and the centred design area for a stage size, worked out here on their own.
struct Area {
    double scale;
    QPoint origin;
    int px(int twips) const { return int(std::lround(twips * scale)); }
    QRect rect(QRect t) const { return QRect(px(t.x()), px(t.y()), px(t.width()), px(t.height())); }
    QRect designArea() const { return QRect(origin, QSize(px(12000), px(9000))); }
};

Area areaFor(QSize stage) {
    const double s = std::min(stage.width() / 12000.0, stage.height() / 9000.0);
    const int w = int(std::lround(12000 * s));
    const int h = int(std::lround(9000 * s));
    return {s, QPoint((stage.width() - w) / 2, (stage.height() - h) / 2)};
}

void loadEveryScreen(TestGame& t) {
    for (const QString& name : screenNames()) {
        t.game().chain().load(name);
    }
}

QRect onStage(const QWidget* widget, const Stage& stage) {
    return QRect(widget->mapTo(&stage, QPoint(0, 0)), widget->size());
}

QString textOf(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    return QString();
}

// Everything a key could change: each layer's place in the stack, whether it shows and takes
// input; each control's place, text, visibility and state; what the run holds, which screens were
// built, the exits, the message boxes and the score file.
QStringList stateOf(TestGame& t) {
    Stage& stage = t.game().shell().stage();
    QStringList s;
    for (Screen* layer : stage.layers()) {
        s << QStringLiteral("%1 shown %2 enabled %3 built %4")
                 .arg(layer->objectName())
                 .arg(layer->isVisible())
                 .arg(layer->isEnabled())
                 .arg(t.game().chain().buildCount(layer->objectName()));
        for (QWidget* w : layer->findChildren<QWidget*>()) {
            if (w->window() != &stage) {
                continue;
            }
            QString text = textOf(w);
            if (const auto* box = qobject_cast<const QLineEdit*>(w)) {
                text = box->text();
            }
            const auto* button = qobject_cast<const QAbstractButton*>(w);
            s << QStringLiteral("%1/%2 %3,%4 %5x%6 shown %7 enabled %8 down %9 [%10] %11")
                     .arg(layer->objectName(), w->objectName())
                     .arg(w->x())
                     .arg(w->y())
                     .arg(w->width())
                     .arg(w->height())
                     .arg(w->isVisibleTo(layer))
                     .arg(w->isEnabled())
                     .arg(button != nullptr && button->isDown())
                     .arg(text)
                     .arg(w->palette().color(QPalette::Window).name());
        }
    }
    s << QStringLiteral("run %1 %2 %3")
             .arg(t.game().chain().run().name)
             .arg(t.game().chain().run().startedAt.value_or(-1))
             .arg(t.game().chain().run().time);
    s << QStringLiteral("exits %1 messages %2").arg(t.quitCalls()).arg(t.messageTexts.size());
    s << QString::fromLatin1(t.scoreFile().toHex());
    return s;
}

// Presses and releases a key as the window system delivers it: to the window, which hands it to
// its focus widget.
void press(Stage& stage, int key) {
    QTest::keyClick(stage.windowHandle(), Qt::Key(key));
}

QList<QWidget*> visibleTopLevels() {
    QList<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) {
            shown << w;
        }
    }
    return shown;
}

} // namespace

class StageTest : public QObject {
    Q_OBJECT

private slots:
    void sizes_data() {
        QTest::addColumn<QSize>("size");
        for (QSize s : {QSize(800, 600), QSize(1024, 768), QSize(1280, 1024), QSize(1366, 768),
                        QSize(1920, 1080), QSize(3840, 2160)}) {
            QTest::addRow("%dx%d", s.width(), s.height()) << s;
        }
    }

    // Every screen at every size: one scale, a centred design area, every control at its
    // design place with its text and font, inside the stage, the stopwatch at the top right.
    void everyScreenStandsAsDesigned_data() { sizes_data(); }
    void everyScreenStandsAsDesigned() {
        QFETCH(QSize, size);
        TestGame t(size);
        loadEveryScreen(t);
        const Stage& stage = t.game().shell().stage();
        QCOMPARE(stage.size(), size);
        const Area a = areaFor(size);
        QVERIFY(a.origin.x() == 0 || a.origin.y() == 0);
        QCOMPARE(t.game().shell().design().scale, a.scale);
        QCOMPARE(t.game().shell().design().origin, a.origin);

        for (const DesignControl& c : design()) {
            const QString where = c.screen + QLatin1Char('/') + c.name;
            Screen* screen = t.game().chain().find(c.screen);
            QVERIFY2(screen != nullptr, qPrintable(where));
            QWidget* w = screen->findChild<QWidget*>(c.name);
            QVERIFY2(w != nullptr, qPrintable(where));
            QRect expected = a.rect(c.twips);
            if (c.frame.isEmpty() && c.screen != QLatin1String("sure")) {
                expected.translate(a.origin);
            }
            QVERIFY2(w->geometry() == expected,
                     qPrintable(where + QStringLiteral(" stands at %1,%2 %3x%4")
                                            .arg(w->x())
                                            .arg(w->y())
                                            .arg(w->width())
                                            .arg(w->height())));
            QVERIFY2(c.frame.isEmpty() || w->parentWidget()->objectName() == c.frame,
                     qPrintable(where));
            if (!c.text.isNull()) {
                QVERIFY2(textOf(w) == c.text, qPrintable(where + QStringLiteral(": ") + textOf(w)));
            }
            if (c.points > 0) {
                QVERIFY2(w->font().pixelSize() ==
                             std::max(1L, std::lround(c.points * 20 * a.scale)),
                         qPrintable(where));
            }
        }

        // Every control of every screen lies inside the stage, but for what the design itself
        // lets reach past the design area's right edge (the entry screen's title, the colour
        // task's message): those start inside and reach no further than their design.
        QHash<QString, QRect> reachingPast;
        for (const DesignControl& c : design()) {
            if (c.frame.isEmpty() && c.twips.x() + c.twips.width() > 12000) {
                reachingPast.insert(c.screen + QLatin1Char('/') + c.name,
                                    a.rect(c.twips).translated(a.origin));
            }
        }
        QCOMPARE(reachingPast.size(), 3);
        for (Screen* layer : stage.layers()) {
            QVERIFY(stage.rect().contains(layer->geometry()));
            for (QWidget* w : layer->findChildren<QWidget*>()) {
                if (w->window() != &stage) {
                    continue; // a list's popup: shown only when opened, never on this screen
                }
                const QRect r = onStage(w, stage);
                const QString where = layer->objectName() + QLatin1Char('/') + w->objectName();
                if (reachingPast.contains(where)) {
                    QVERIFY2(stage.rect().contains(r.topLeft()) &&
                                 stage.rect().united(reachingPast.value(where)).contains(r),
                             qPrintable(where));
                } else {
                    QVERIFY2(stage.rect().contains(r), qPrintable(where));
                }
            }
        }

        // The stopwatch stands at the design's top right: its right edge at the design area's,
        // but for the 60 twips the design leaves free, at the top of the design area.
        const QRect sure = t.game().chain().find(QStringLiteral("sure"))->geometry();
        const QRect area = a.designArea();
        QCOMPARE(sure, a.rect(kSureTwips).translated(a.origin));
        QCOMPARE(sure.top(), area.top());
        QVERIFY2(std::abs((area.x() + area.width()) - (sure.x() + sure.width()) - a.px(60)) <= 1,
                 qPrintable(QStringLiteral("%1 / %2").arg(sure.right()).arg(area.right())));
    }

    // The program's layout dump gives the same places, on the stage.
    void layoutDumpListsThePlacesOnTheStage() {
        const QStringList lines = layoutLines(QSize(1024, 768));
        const Area a = areaFor(QSize(1024, 768));
        // "tamam" stands in Frame1.
        const QRect tamam = a.rect(QRect(4275, 3285, 1365, 510))
                                .translated(a.rect(QRect(900, 1710, 0, 0)).topLeft() + a.origin);
        QVERIFY(lines.contains(QStringLiteral("giris giris 0 0 1024 768")));
        QVERIFY(lines.contains(QStringLiteral("giris tamam %1 %2 %3 %4")
                                   .arg(tamam.x())
                                   .arg(tamam.y())
                                   .arg(tamam.width())
                                   .arg(tamam.height())));
        const QRect sure = a.rect(kSureTwips).translated(a.origin);
        QVERIFY(lines.contains(QStringLiteral("sure sure %1 %2 %3 %4")
                                   .arg(sure.x())
                                   .arg(sure.y())
                                   .arg(sure.width())
                                   .arg(sure.height())));
        for (const QString& name : screenNames()) {
            QVERIFY(lines.filter(QRegularExpression(QStringLiteral("^%1 ").arg(name))).size() > 1);
        }
    }

    // A resize places and sizes everything again from the design: nothing accumulates, and the
    // game in progress goes on.
    void resizingLaysOutAgainAndTheGameGoesOn() {
        TestGame t;
        t.startGame();
        t.advance(1230);
        Stage& stage = t.game().shell().stage();
        auto snapshot = [&] {
            QStringList s;
            for (Screen* layer : stage.layers()) {
                s << QStringLiteral("%1 %2").arg(layer->objectName()).arg(layer->isVisible());
                for (QWidget* w : layer->findChildren<QWidget*>()) {
                    if (w->window() != &stage) {
                        continue;
                    }
                    const QRect r = onStage(w, stage);
                    s << QStringLiteral("%1/%2 %3,%4 %5x%6 %7px %8")
                             .arg(layer->objectName(), w->objectName())
                             .arg(r.x())
                             .arg(r.y())
                             .arg(r.width())
                             .arg(r.height())
                             .arg(w->font().pixelSize())
                             .arg(w->isVisibleTo(layer));
                }
            }
            return s;
        };
        const QStringList before = snapshot();

        stage.setWindowedSize(QSize(1920, 1080));
        QCOMPARE(stage.size(), QSize(1920, 1080));
        const Area big = areaFor(QSize(1920, 1080));
        auto* tek = t.game().chain().find(QStringLiteral("tek"));
        QCOMPARE(tek->geometry(), stage.rect());
        QCOMPARE(tek->findChild<QWidget*>(QStringLiteral("sayim(0)"))->geometry(),
                 big.rect(QRect(10305, 6705, 930, 1575)).translated(big.origin));
        QCOMPARE(tek->findChild<QWidget*>(QStringLiteral("uyari"))->font().pixelSize(),
                 int(std::lround(72 * 20 * big.scale)));
        QCOMPARE(t.game().chain().find(QStringLiteral("sure"))->geometry(),
                 big.rect(kSureTwips).translated(big.origin));
        QCOMPARE(layerBeneath(t.game().chain().find(QStringLiteral("sure"))), tek);

        stage.setWindowedSize(QSize(1366, 768));
        stage.setWindowedSize(QSize(800, 600));
        QCOMPARE(snapshot(), before);

        t.advance(1000);
        QCOMPARE(t.game().chain().screen<Sure>(QStringLiteral("sure"))->elapsedHundredths(),
                 qint64(223));
        clickOn(t.game().chain().screen<NumberOrder>(QStringLiteral("tek"))->sayim(0));
        QVERIFY(
            !t.game().chain().screen<NumberOrder>(QStringLiteral("tek"))->sayim(0)->isVisible());
    }

    // One window through the whole chain: titled, with the icon, every screen a layer of it.
    void oneWindowThroughTheWholeChain() {
        TestGame t;
        t.game().chain().start();
        Stage& stage = t.game().shell().stage();
        QCOMPARE(stage.windowTitle(), QStringLiteral("Tıkmaraton"));
        QVERIFY(!stage.windowIcon().isNull());
        QCOMPARE(visibleTopLevels(), QList<QWidget*>{&stage});

        // The empty-name box is the one other window, and only while it is shown.
        t.game().shell().setMessageBoxRunner([&](QMessageBox& box) {
            box.show();
            QCOMPARE(box.windowTitle(), QStringLiteral("Bilgi girmeyi unuttunuz"));
            QCOMPARE(box.window()->windowHandle()->title(),
                     QStringLiteral("Bilgi girmeyi unuttunuz"));
            QCOMPARE(visibleTopLevels().size(), 2);
            box.hide();
        });
        clickOn(t.control<QAbstractButton>(QStringLiteral("giris"), QStringLiteral("tamam")));
        QCOMPARE(visibleTopLevels(), QList<QWidget*>{&stage});

        t.startGame();
        for (const char* name : {"cift", "sagsol", "surukle", "bitis", "eniyiler"}) {
            Screen* screen = t.game().chain().open(QString::fromLatin1(name));
            QVERIFY(!screen->isWindow());
            QCOMPARE(screen->parentWidget(), static_cast<QWidget*>(&stage));
            // A task screen has the stopwatch directly above it; the result screens cover it.
            const bool task = screen->objectName() == QLatin1String("cift") ||
                              screen->objectName() == QLatin1String("sagsol") ||
                              screen->objectName() == QLatin1String("surukle");
            Screen* sure = t.game().chain().find(QStringLiteral("sure"));
            QCOMPARE(stage.layers().last(), task ? sure : screen);
            if (task) {
                QCOMPARE(layerBeneath(sure), screen);
            }
            QCOMPARE(visibleTopLevels(), QList<QWidget*>{&stage});
        }
        // No other window exists, shown or not, but a list's popup inside the stage.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            QVERIFY2(w == &stage ||
                         (w->windowType() == Qt::Popup && w->window() == w &&
                          w->parentWidget() != nullptr && w->parentWidget()->window() == &stage),
                     qPrintable(w->metaObject()->className()));
        }
        // The result screen covers the stopwatch.
        QCOMPARE(layerBeneath(t.game().chain().find(QStringLiteral("bitis"))),
                 t.game().chain().find(QStringLiteral("sure")));
        t.game().shell().endProgram();
        QVERIFY(visibleTopLevels().isEmpty());
    }

    // After the entry screen no key does anything: not on the screen in front, where no control
    // takes the focus (so Tab moves nothing that a later key could press), and never on a covered
    // layer, which is switched off (its "Tamam" would bring the click task back).
    void noKeyActsAfterTheEntryScreen_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QList<int>>("keys");
        const QList<QPair<const char*, QList<int>>> presses = {
            {"Space", {Qt::Key_Space}},
            {"Return", {Qt::Key_Return}},
            {"Enter", {Qt::Key_Enter}},
            {"Escape", {Qt::Key_Escape}},
            {"Tab Space", {Qt::Key_Tab, Qt::Key_Space}},
            {"Tab Tab Return", {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}},
            {"Backtab Space", {Qt::Key_Backtab, Qt::Key_Space}},
        };
        for (const QString& screen : chainScreens().mid(1)) {
            for (const auto& [name, keys] : presses) {
                QTest::addRow("%s %s", qPrintable(screen), name) << screen << keys;
            }
        }
    }
    void noKeyActsAfterTheEntryScreen() {
        QFETCH(QString, screen);
        QFETCH(QList<int>, keys);
        TestGame t;
        Screen* shown = t.reach(screen);
        QVERIFY(shown != nullptr);
        Stage& stage = t.game().shell().stage();
        QCOMPARE(t.front(), shown);
        QCOMPARE(stage.front(), shown);

        // The screen in front (and the stopwatch above a task) takes input; nothing else does.
        for (Screen* layer : stage.layers()) {
            const bool inFront = layer == shown || layer->owner() == shown;
            QVERIFY2(layer->isEnabled() == inFront, qPrintable(layer->objectName()));
            if (inFront) {
                for (QWidget* w : layer->findChildren<QWidget*>()) {
                    QVERIFY2(w->focusPolicy() == Qt::NoFocus,
                             qPrintable(layer->objectName() + QLatin1Char('/') + w->objectName()));
                }
            }
        }
        QCOMPARE(stage.focusWidget(), static_cast<QWidget*>(shown));

        const QStringList before = stateOf(t);
        for (int key : keys) {
            press(stage, key);
            QCOMPARE(stateOf(t), before);
            QCOMPARE(t.front(), shown);
            QCOMPARE(stage.focusWidget(), static_cast<QWidget*>(shown));
        }
        QVERIFY(!t.ended());
    }

    // The entry screen keeps its keyboard: the name is typed, Tab goes from the name to "Tamam"
    // and "Çıkış" and back, and Space on "Tamam" starts the game.
    void entryScreenKeepsItsKeyboard() {
        TestGame t;
        t.game().chain().start();
        Stage& stage = t.game().shell().stage();
        auto* name = t.control<QLineEdit>(QStringLiteral("giris"), QStringLiteral("kullanici"));
        auto* tamam = t.control<QAbstractButton>(QStringLiteral("giris"), QStringLiteral("tamam"));
        auto* cikis = t.control<QAbstractButton>(QStringLiteral("giris"), QStringLiteral("cikis"));
        QCOMPARE(stage.focusWidget(), static_cast<QWidget*>(name));
        for (const char c : {'A', 'l', 'i', ' ', 'K', 'a', 'y', 'a'}) {
            QTest::keyClick(stage.windowHandle(), c);
        }
        QCOMPARE(name->text(), QStringLiteral("Ali Kaya"));
        press(stage, Qt::Key_Tab);
        QCOMPARE(stage.focusWidget(), static_cast<QWidget*>(tamam));
        press(stage, Qt::Key_Tab);
        QCOMPARE(stage.focusWidget(), static_cast<QWidget*>(cikis));
        press(stage, Qt::Key_Tab);
        QCOMPARE(stage.focusWidget(), static_cast<QWidget*>(name));
        press(stage, Qt::Key_End); // Tab selected the whole name
        press(stage, Qt::Key_Backspace);
        QCOMPARE(name->text(), QStringLiteral("Ali Kay"));
        press(stage, Qt::Key_Tab);
        QCOMPARE(t.front(), t.game().chain().find(QStringLiteral("giris")));
        press(stage, Qt::Key_Space);
        QCOMPARE(t.front(), t.game().chain().find(QStringLiteral("tek")));
        QCOMPARE(t.game().chain().run().name, QStringLiteral("Ali Kay"));
        QCOMPARE(stage.focusWidget(), static_cast<QWidget*>(t.front()));
        // The entry screen beneath takes nothing now, not even a click on its "Tamam".
        QVERIFY(!tamam->isEnabled() && !name->isEnabled());
        clickOn(tamam);
        QCOMPARE(t.front(), t.game().chain().find(QStringLiteral("tek")));
        QCOMPARE(t.game().chain().buildCount(QStringLiteral("tek")), 1);
    }
};

QTEST_MAIN(StageTest)
#include "test_stage.moc"
