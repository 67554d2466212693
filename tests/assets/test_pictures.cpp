// Tests of the picture set: number tiles, icons and the mouse icon's SVG document.
#include "assets/pictures.h"

#include <QDataStream>
#include <QRect>
#include <QXmlStreamReader>
#include <QtTest>

using namespace tik;

// Draws the number tiles and icons and checks them by sampling pixels, without stored reference
// pictures. Tile checks rest on an ellipse equation scaled to the tile's size, which tells ground,
// blue field and digit apart, so the same helpers serve the normal and the doubled tile. The SVG
// is parsed as XML, and the ICO is decoded entry by entry and compared with freshly drawn icons.
// The two enums are declared as metatypes because they travel through test data columns.
Q_DECLARE_METATYPE(tik::TileSet)
Q_DECLARE_METATYPE(tik::IconId)

namespace {

// The basic size; the constants in ellipseRadius and the sample points in checkTileShape are given
// for it and scaled to others.
const QSize kTileSize(62, 105);
const QColor kBlue(0x00, 0x00, 0xFF);

// Compares channel by channel, so smoothing may shift each of red, green and blue by up to the
// tolerance.
bool near(QColor a, QColor b, int tolerance = 8) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// Where (x, y) lies relative to the tile's ellipse: below 1 inside, above 1 outside.
double ellipseRadius(QSize size, double x, double y) {
    const double sx = size.width() / 62.0;
    const double sy = size.height() / 105.0;
    // The ellipse is centred at (31, 52.5) with half axes 28 and 49.5, and 0.5 moves from the
    // pixel's corner to its middle. Pixel (10, 52) of a 62 × 105 tile gives dx = -20.5 / 28 =
    // -0.73 and dy = 0, so the result is about 0.54, inside.
    const double dx = (x + 0.5 - 31 * sx) / (28 * sx);
    const double dy = (y + 0.5 - 52.5 * sy) / (49.5 * sy);
    // This is the square of the relative distance: a limit of 0.85 reaches to about 0.92 of the
    // way to the rim.
    return dx * dx + dy * dy;
}

// The bounds of the digit's ink: bright pixels well inside the blue ellipse.
QRect inkBounds(const QImage& tile) {
    QRect bounds;
    for (int y = 0; y < tile.height(); ++y) {
        for (int x = 0; x < tile.width(); ++x) {
            // Pure blue has no red, so red alone separates the digit from its field. The 0.85
            // limit keeps out the rim, where a yellow ground blends in and would count as ink.
            if (ellipseRadius(tile.size(), x, y) < 0.85 && tile.pixelColor(x, y).red() > 128) {
                // Uniting with the initial null rectangle gives the single pixel; without ink the
                // result stays empty, which tileShape checks for.
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

void checkTileShape(const QImage& tile, TileSet set) {
    const int w = tile.width();
    const int h = tile.height();
    for (QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)}) {
        QCOMPARE(tile.pixelColor(corner), groundColour(set));
    }
    // Left of the digit, inside the ellipse, on the middle line: blue.
    QCOMPARE(tile.pixelColor(w * 10 / 62, h / 2), kBlue);
    // Above the digit, still inside the ellipse: (31, 8) at the basic size and (62, 16) at double
    // size. Multiplying before dividing keeps the integer result in proportion.
    QCOMPARE(tile.pixelColor(w / 2, h * 8 / 105), kBlue);
}

} // namespace

class TestPictures : public QObject {
    Q_OBJECT

private slots:
    void tileShape_data();
    void tileShape();
    void digitsDiffer();
    void setsDifferOnlyInGround();
    void scaledTile();
    void icon_data();
    void icon();
    void programIconSizes();
    void mouseSvgIsSvg();
    void mouseIcoHoldsEverySize();
};

void TestPictures::tileShape_data() {
    QTest::addColumn<TileSet>("set");
    QTest::addColumn<int>("digit");
    for (TileSet set : {TileSet::YellowGround, TileSet::GreenGround}) {
        for (int digit = 1; digit <= 9; ++digit) {
            const QByteArray name =
                (set == TileSet::YellowGround ? "yellow " : "green ") + QByteArray::number(digit);
            QTest::newRow(name.constData()) << set << digit;
        }
    }
}

void TestPictures::tileShape() {
    QFETCH(TileSet, set);
    QFETCH(int, digit);
    const QImage tile = drawTile(set, digit, kTileSize);
    QCOMPARE(tile.size(), kTileSize);
    checkTileShape(tile, set);

    const QRect ink = inkBounds(tile);
    QVERIFY(!ink.isEmpty());
    // The digit is yellow, about 57 px high, and centred in the ellipse.
    bool hasYellow = false;
    for (int y = ink.top(); y <= ink.bottom() && !hasYellow; ++y) {
        for (int x = ink.left(); x <= ink.right() && !hasYellow; ++x) {
            // The yellow ground's colour is the reference for both sets, since the digit is yellow
            // on the green tiles too.
            hasYellow = near(tile.pixelColor(x, y), groundColour(TileSet::YellowGround));
        }
    }
    QVERIFY(hasYellow);
    QVERIFY2(ink.height() >= 50 && ink.height() <= 64, qPrintable(QString::number(ink.height())));
    QVERIFY2(ink.width() >= 30 && ink.width() <= 37, qPrintable(QString::number(ink.width())));
    // 31 and 52 are half of 62 and 105 in whole pixels; two pixels of play allow for the digits'
    // different shapes.
    QVERIFY(qAbs(ink.center().x() - 31) <= 2);
    QVERIFY(qAbs(ink.center().y() - 52) <= 2);
}

void TestPictures::digitsDiffer() {
    for (TileSet set : {TileSet::YellowGround, TileSet::GreenGround}) {
        QList<QImage> tiles;
        for (int digit = 1; digit <= 9; ++digit) {
            tiles << drawTile(set, digit, kTileSize);
        }
        // Compares each pair once, 36 for nine digits. Index 0 holds digit 1, hence the + 1 in the
        // message.
        for (int a = 0; a < tiles.size(); ++a) {
            for (int b = a + 1; b < tiles.size(); ++b) {
                QVERIFY2(tiles[a] != tiles[b],
                         qPrintable(QStringLiteral("%1 = %2").arg(a + 1).arg(b + 1)));
            }
        }
    }
}

void TestPictures::setsDifferOnlyInGround() {
    for (int digit = 1; digit <= 9; ++digit) {
        const QImage yellow = drawTile(TileSet::YellowGround, digit, kTileSize);
        const QImage green = drawTile(TileSet::GreenGround, digit, kTileSize);
        for (int y = 0; y < kTileSize.height(); ++y) {
            for (int x = 0; x < kTileSize.width(); ++x) {
                const bool differs = yellow.pixel(x, y) != green.pixel(x, y);
                // Only the ground and the ellipse's anti-aliased rim may differ.
                if (differs && ellipseRadius(kTileSize, x, y) < 0.93) {
                    QFAIL(qPrintable(
                        QStringLiteral("digit %1 differs at %2,%3").arg(digit).arg(x).arg(y)));
                }
            }
        }
    }
}

void TestPictures::scaledTile() {
    const QImage big = drawTile(TileSet::GreenGround, 5, QSize(124, 210));
    QCOMPARE(big.size(), QSize(124, 210));
    checkTileShape(big, TileSet::GreenGround);
    const QRect ink = inkBounds(big);
    // Twice the 50 to 64 pixels allowed at the basic size.
    QVERIFY(ink.height() >= 100 && ink.height() <= 128);
}

void TestPictures::icon_data() {
    QTest::addColumn<IconId>("icon");
    QTest::addColumn<int>("size");
    QTest::addColumn<QPoint>("figure"); // a point of the figure on the 32 × 32 grid
    const QList<std::pair<const char*, IconId>> icons = {{"mouse", IconId::Mouse},
                                                         {"down", IconId::DownArrow},
                                                         {"up", IconId::UpArrow},
                                                         {"exit", IconId::Exit}};
    for (const auto& [name, icon] : icons) {
        for (int size : {16, 32, 64}) {
            // One point serves all four icons: (16, 20) must lie on the figure of each, so a
            // redrawn icon has to keep it covered.
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(size)))
                << icon << size << QPoint(16, 20);
        }
    }
}

void TestPictures::icon() {
    QFETCH(IconId, icon);
    QFETCH(int, size);
    QFETCH(QPoint, figure);
    const QImage image = drawIcon(icon, size);
    QCOMPARE(image.size(), QSize(size, size));
    for (QPoint corner :
         {QPoint(0, 0), QPoint(0, size - 1), QPoint(size - 1, size - 1), QPoint(size - 1, 0)}) {
        QCOMPARE(image.pixelColor(corner).alpha(), 0);
    }
    // The grid point is scaled to the icon: at size 16 it becomes (8, 10), at size 64 (32, 40).
    // Full opacity there and transparent corners show a figure on a clear background.
    QCOMPARE(image.pixelColor(figure * size / 32).alpha(), 255);
}

void TestPictures::programIconSizes() {
    const QIcon icon = programIcon();
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    // These sizes must be present; further ones are allowed.
    for (int size : {16, 32, 48, 64, 128}) {
        QVERIFY(sizes.contains(QSize(size, size)));
    }
}

void TestPictures::mouseSvgIsSvg() {
    QXmlStreamReader xml(mouseIconSvg());
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.name(), QStringLiteral("svg"));
    QCOMPARE(xml.attributes().value(QStringLiteral("viewBox")), QStringLiteral("0 0 32 32"));
    int paths = 0;
    // Reads to the end, so the error check after the loop covers the whole document. atEnd() is
    // also true after a parse error, which is why that check is needed.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.name() == QStringLiteral("path")) {
            QVERIFY(!xml.attributes().value(QStringLiteral("d")).isEmpty());
            ++paths;
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(paths >= 4);
}

// The icon file as Windows reads it: a directory of entries, each pointing at a PNG inside the
// file that decodes to the mouse drawn at the entry's size.
void TestPictures::mouseIcoHoldsEverySize() {
    const QByteArray ico = mouseIconIco();
    QDataStream in(ico);
    // QDataStream reads big-endian by default, while the ICO format is little-endian.
    in.setByteOrder(QDataStream::LittleEndian);
    quint16 reserved = 1;
    quint16 type = 0;
    quint16 count = 0;
    in >> reserved >> type >> count;
    QCOMPARE(reserved, quint16(0));
    QCOMPARE(type, quint16(1));
    QList<int> sizes;
    for (int i = 0; i < count; ++i) {
        quint8 width = 0;
        quint8 height = 0;
        quint8 colours = 0;
        quint8 zero = 0;
        quint16 planes = 0;
        quint16 bits = 0;
        quint32 bytes = 0;
        quint32 offset = 0;
        in >> width >> height >> colours >> zero >> planes >> bits >> bytes >> offset;
        QCOMPARE(in.status(), QDataStream::Ok);
        // The width is one byte and can't hold 256, so the format writes that size as 0.
        const int side = width == 0 ? 256 : width;
        QCOMPARE(height, width);
        QCOMPARE(bits, quint16(32));
        // Widened to 64 bits before adding, so that two large 32-bit values can't wrap round and
        // seem to fit.
        QVERIFY(qint64(offset) + bytes <= ico.size());
        const QImage image = QImage::fromData(ico.mid(offset, bytes), "PNG");
        QCOMPARE(image.size(), QSize(side, side));
        // The PNG reader chooses its own pixel format, so both pictures are brought to the same
        // one before the exact comparison.
        QCOMPARE(image.convertToFormat(QImage::Format_ARGB32),
                 drawIcon(IconId::Mouse, side).convertToFormat(QImage::Format_ARGB32));
        sizes << side;
    }
    // Checks number and order together; a directory with no entries skips the loop and fails here.
    QCOMPARE(sizes, (QList<int>{16, 24, 32, 48, 64, 128, 256}));
}

// Icons and pixmaps need a GUI application, so this test can't use the guiless main.
QTEST_MAIN(TestPictures)
#include "test_pictures.moc"
