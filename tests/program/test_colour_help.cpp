// Tests of the colour help: the setting's value, the symbols the colour task draws with it on
// (read back from the drawn pixels), the screen unchanged with it off, the symbols still telling
// the chips apart for a pupil without green cones, and the history's column.
#include "app/controls.h"
#include "storage/colour_help_setting.h"
#include "storage/history_format.h"
#include "screens/colour_symbols.h"
#include "screens/surukle.h"
#include "test_game.h"

#include <QImage>
#include <QTest>

#include <cmath>

using namespace tik;

namespace {

constexpr int kMaskSide = 48;

Surukle* openSurukle(TestGame& t, bool colourHelp) {
    t.game().setColourHelp(colourHelp);
    t.startGame();
    return qobject_cast<Surukle*>(t.game().chain().open(QStringLiteral("surukle")));
}

// The symbol laid over `control`, which must have exactly one.
ColourSymbolMark* markOf(QWidget* control) {
    const auto marks = control->findChildren<ColourSymbolMark*>();
    return marks.size() == 1 ? marks.front() : nullptr;
}

// The dark pixels inside the white disc of the symbol drawn on `area` of the screen's picture,
// brought to one size: the shape itself. The corners of the area outside the disc show the chip's
// or the frame's own colour (dark for the black, blue and red chips), and the rim is the disc's
// edge, the same for every symbol: both stay out of the mask, as light.
QImage maskOf(const QImage& screen, const QRect& area) {
    const QImage part = screen.copy(area).scaled(kMaskSide, kMaskSide, Qt::IgnoreAspectRatio,
                                                 Qt::SmoothTransformation);
    // The disc's white inside reaches 7/16 of the side from its centre; a little less keeps the
    // rim's smoothed edge out.
    constexpr double kInside = kMaskSide * 0.41;
    constexpr double kCentre = (kMaskSide - 1) / 2.0;
    QImage mask(kMaskSide, kMaskSide, QImage::Format_Grayscale8);
    for (int y = 0; y < kMaskSide; ++y) {
        for (int x = 0; x < kMaskSide; ++x) {
            const bool inside = std::hypot(x - kCentre, y - kCentre) <= kInside;
            mask.setPixel(x, y, inside && qGray(part.pixel(x, y)) < 128 ? 0 : 255);
        }
    }
    return mask;
}

// The share of pixels in which two masks differ.
double difference(const QImage& a, const QImage& b) {
    int differ = 0;
    for (int y = 0; y < kMaskSide; ++y) {
        for (int x = 0; x < kMaskSide; ++x) {
            differ += (a.pixel(x, y) != b.pixel(x, y)) ? 1 : 0;
        }
    }
    return double(differ) / (kMaskSide * kMaskSide);
}

QRect areaOf(const QWidget* screen, const QWidget* mark) {
    return QRect(mark->mapTo(screen, QPoint(0, 0)), mark->size());
}

QImage pictureOf(QWidget* screen) {
    return screen->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Deuteranopia, full severity (Machado, Oliveira and Fernandes 2009), applied in linear light.
double toLinear(int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
int toSrgb(double c) {
    c = std::clamp(c, 0.0, 1.0);
    const double v = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return int(std::lround(v * 255));
}
QRgb deuteranope(QRgb rgb) {
    static const double m[3][3] = {{0.367322, 0.860646, -0.227968},
                                   {0.280085, 0.672501, 0.047413},
                                   {-0.011820, 0.042940, 0.968881}};
    const double in[3] = {toLinear(qRed(rgb)), toLinear(qGreen(rgb)), toLinear(qBlue(rgb))};
    int out[3];
    for (int row = 0; row < 3; ++row) {
        out[row] = toSrgb(m[row][0] * in[0] + m[row][1] * in[1] + m[row][2] * in[2]);
    }
    return qRgb(out[0], out[1], out[2]);
}
QImage asDeuteranopeSees(const QImage& picture) {
    QImage seen = picture;
    for (int y = 0; y < seen.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(seen.scanLine(y));
        for (int x = 0; x < seen.width(); ++x) {
            line[x] = deuteranope(line[x]);
        }
    }
    return seen;
}

double distance(QRgb a, QRgb b) {
    const double dr = qRed(a) - qRed(b);
    const double dg = qGreen(a) - qGreen(b);
    const double db = qBlue(a) - qBlue(b);
    return std::sqrt(dr * dr + dg * dg + db * db);
}

} // namespace

class ColourHelpTest : public QObject {
    Q_OBJECT
private slots:
    void settingValue_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("ignored");
        QTest::newRow("empty") << QByteArray() << false << false;
        QTest::newRow("yes") << QByteArray("yes") << true << false;
        QTest::newRow("YES quoted") << QByteArray("\"YES\"") << true << false;
        QTest::newRow("evet") << QByteArray("evet") << true << false;
        QTest::newRow("no") << QByteArray("no") << false << false;
        QTest::newRow("hayır") << QByteArray("hayır") << false << false;
        QTest::newRow("unknown") << QByteArray("maybe") << false << true;
        QTest::newRow("unmatched quote") << QByteArray("\"yes") << false << true;
    }
    void settingValue() {
        QFETCH(QByteArray, value);
        QFETCH(bool, on);
        QFETCH(bool, ignored);
        const ColourHelpSetting setting = parseColourHelpValue(value);
        QCOMPARE(setting.on, on);
        QCOMPARE(!setting.ignored.isEmpty(), ignored);
    }

    // Each chip and its frame show one symbol, and no two colours share one: read from the
    // pixels drawn, at the smallest screen and at a 4K board's.
    void chipAndFrameShowTheSameSymbol_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("800x600") << QSize(800, 600);
        QTest::newRow("3840x2160") << QSize(3840, 2160);
    }
    void chipAndFrameShowTheSameSymbol() {
        QFETCH(QSize, size);
        TestGame t(size);
        Surukle* s = openSurukle(t, true);
        QVERIFY(s != nullptr);
        const QImage picture = pictureOf(s);
        std::vector<QImage> chips;
        for (int i = 0; i < Surukle::kColourCount; ++i) {
            ColourSymbolMark* onChip = markOf(s->chip(i));
            ColourSymbolMark* onFrame = markOf(s->frame(i));
            QVERIFY(onChip != nullptr && onFrame != nullptr);
            // Big enough to read from the back of the class: a third of the chip's width.
            QVERIFY2(onChip->width() * 3 >= s->chip(i)->width(), qPrintable(QString::number(i)));
            QCOMPARE(onFrame->size(), onChip->size());
            const QImage chipMask = maskOf(picture, areaOf(s, onChip));
            const QImage frameMask = maskOf(picture, areaOf(s, onFrame));
            QVERIFY2(difference(chipMask, frameMask) < 0.02, qPrintable(QString::number(i)));
            chips.push_back(chipMask);
        }
        for (int i = 0; i < Surukle::kColourCount; ++i) {
            for (int j = i + 1; j < Surukle::kColourCount; ++j) {
                QVERIFY2(difference(chips[std::size_t(i)], chips[std::size_t(j)]) > 0.05,
                         qPrintable(QStringLiteral("%1 and %2").arg(i).arg(j)));
            }
        }
    }

    // With the help off the screen is the design's: no symbol, and the picture is the one of the
    // screen with the help on and its symbols taken away.
    void offLooksAsDesigned() {
        TestGame off;
        Surukle* plain = openSurukle(off, false);
        QVERIFY(plain->findChildren<ColourSymbolMark*>().isEmpty());
        TestGame on;
        Surukle* helped = openSurukle(on, true);
        const QImage withSymbols = pictureOf(helped);
        QVERIFY(withSymbols != pictureOf(plain));
        const auto marks = helped->findChildren<ColourSymbolMark*>();
        QCOMPARE(marks.size(), 2 * Surukle::kColourCount);
        for (ColourSymbolMark* mark : marks) {
            mark->hide();
        }
        QCOMPARE(pictureOf(helped), pictureOf(plain));
    }

    // Seen without green cones, some chips come close in colour (green and yellow among them);
    // their symbols, black on white, still differ as they did.
    void deuteranopeTellsChipsBySymbol() {
        TestGame t;
        Surukle* s = openSurukle(t, true);
        const QImage seen = asDeuteranopeSees(pictureOf(s));
        std::vector<QRgb> colours;
        std::vector<QImage> masks;
        for (int i = 0; i < Surukle::kColourCount; ++i) {
            Label* chip = s->chip(i);
            colours.push_back(seen.pixel(chip->mapTo(s, QPoint(2, 2))));
            masks.push_back(maskOf(seen, areaOf(s, markOf(chip))));
            QVERIFY(difference(masks.back(), maskOf(seen, areaOf(s, markOf(s->frame(i))))) < 0.02);
        }
        int closePairs = 0;
        for (int i = 0; i < Surukle::kColourCount; ++i) {
            for (int j = i + 1; j < Surukle::kColourCount; ++j) {
                if (distance(colours[std::size_t(i)], colours[std::size_t(j)]) >= 60) {
                    continue;
                }
                ++closePairs;
                QVERIFY2(difference(masks[std::size_t(i)], masks[std::size_t(j)]) > 0.05,
                         qPrintable(QStringLiteral("%1 and %2").arg(i).arg(j)));
            }
        }
        QVERIFY(closePairs > 0); // yellow and green at least
    }

    // The column: written as "evet" or "hayır" last, read back; a line without it (written
    // before the colour help) still reads, with the help off.
    void historyColumn_data() {
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void historyColumn() {
        QFETCH(bool, on);
        QVERIFY(historyHeader().endsWith(";Sürüm;Giriş;Renk yardımı\r\n"));
        HistoryRecord record;
        record.playedAt = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::OffsetFromUTC, 10800);
        record.name = QStringLiteral("Ayşe");
        record.total = 0;
        record.version = QStringLiteral("1.0");
        record.colourHelp = on;
        const QByteArray line = historyLine(record);
        QVERIFY(line.endsWith(on ? ";1.0;fare;evet\r\n" : ";1.0;fare;hayır\r\n"));
        const auto read = parseHistory(historyHeader() + line);
        QCOMPARE(read.size(), std::size_t(1));
        QCOMPARE(read.front(), record);
        QByteArray older = line;
        older.truncate(line.lastIndexOf(';'));
        older += "\r\n";
        const auto olderRead = parseHistory(older);
        QCOMPARE(olderRead.size(), std::size_t(1));
        QCOMPARE(olderRead.front().colourHelp, false);
        QCOMPARE(olderRead.front().version, record.version);
    }
};

QTEST_MAIN(ColourHelpTest)
#include "test_colour_help.moc"
