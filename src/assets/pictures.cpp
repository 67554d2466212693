// Picture set: number tiles and icons drawn with QPainter, and the mouse icon as SVG text.
#include "assets/pictures.h"

#include <QBuffer>
#include <QDataStream>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>

#include <algorithm>
#include <array>
#include <vector>

namespace tik {

namespace {

// A tile is designed at 62 × 105 pixels; every measure below is on that grid.
constexpr qreal kTileWidth = 62;
constexpr qreal kTileHeight = 105;
constexpr qreal kEllipseInset = 3;
constexpr qreal kDigitInkHeight = 57;
constexpr qreal kDigitMinWidth = 31;
constexpr qreal kDigitMaxWidth = 36;
const QColor kTileBlue(0x00, 0x00, 0xFF);
const QColor kDigitYellow(0xFF, 0xFF, 0x66);

// Icons are designed on a 32 × 32 grid, in the colours of a 16-colour palette.
constexpr qreal kIconGrid = 32;
const QColor kBlack(0x00, 0x00, 0x00);
const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kLightGrey(0xC0, 0xC0, 0xC0);
const QColor kDarkGrey(0x80, 0x80, 0x80);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kDarkRed(0x80, 0x00, 0x00);

// The digit's outline at a large reference size; the tile scales it to its ink height, so
// it is exact at any tile size and free of hinting.
QPainterPath digitOutline(int digit) {
    QFont font;
    font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                      QStringLiteral("DejaVu Serif")});
    font.setStyleHint(QFont::Serif);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setPixelSize(200);
    QPainterPath path;
    path.addText(0, 0, font, QString::number(digit));
    return path;
}

// One filled and/or outlined part of an icon; an invalid colour means no fill or no outline.
struct IconPart {
    QPainterPath path;
    QColor fill;
    QColor stroke = QColor();
    qreal strokeWidth = 0;
};

QPainterPath polygonPath(std::initializer_list<QPointF> points) {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

std::vector<IconPart> mouseFigure() {
    // Body from x 7.5 to 24.5 and y 7.5 to 30.5: rounded top, rounder bottom.
    QPainterPath body;
    body.moveTo(7.5, 15);
    body.cubicTo(7.5, 10.5, 11, 7.5, 16, 7.5);
    body.cubicTo(21, 7.5, 24.5, 10.5, 24.5, 15);
    body.lineTo(24.5, 23);
    body.cubicTo(24.5, 27.5, 21, 30.5, 16, 30.5);
    body.cubicTo(11, 30.5, 7.5, 27.5, 7.5, 23);
    body.closeSubpath();

    // Light grey shading inside the right-hand side, following the outline.
    QPainterPath shading;
    shading.moveTo(20.5, 8.5);
    shading.cubicTo(23, 9.5, 24.5, 12, 24.5, 15);
    shading.lineTo(24.5, 23);
    shading.cubicTo(24.5, 27.5, 21, 30.5, 16, 30.5);
    shading.cubicTo(19.5, 29, 21.5, 26.5, 21.5, 23);
    shading.lineTo(21.5, 15);
    shading.cubicTo(21.5, 12.5, 21.2, 10.2, 20.5, 8.5);
    shading.closeSubpath();

    // The buttons: a line across the top part, split left of the middle so the left one is wider.
    QPainterPath buttons;
    buttons.moveTo(7.5, 16.5);
    buttons.lineTo(24.5, 16.5);
    buttons.moveTo(18.5, 7.5);
    buttons.lineTo(18.5, 16.5);

    // The cable leaves the top and bends away to the left.
    QPainterPath cable;
    cable.moveTo(13.5, 7.8);
    cable.cubicTo(13.5, 3.5, 10.5, 2.5, 7, 2.5);
    cable.lineTo(3, 2.5);

    const QPainterPath bar = polygonPath({{13, 21}, {19, 21}, {19, 23}, {13, 23}});

    return {
        {body, kWhite},
        {shading, kLightGrey},
        {bar, kDarkGrey},
        {body, QColor(), kBlack, 1},
        {buttons, QColor(), kBlack, 1},
        {cable, QColor(), kBlack, 1.5},
    };
}

// The shaft is 10 wide on the middle line, the head 26 wide; the point lies on the edge.
std::vector<IconPart> downArrowFigure() {
    return {
        {polygonPath({{11, 0}, {16, 0}, {16, 32}, {3, 17}, {11, 17}}), kDarkGrey},
        {polygonPath({{16, 0}, {21, 0}, {21, 17}, {29, 17}, {16, 32}}), kBlack},
        {polygonPath({{11, 0}, {21, 0}, {19, 2}, {11, 2}}), kLightGrey},
    };
}

std::vector<IconPart> upArrowFigure() {
    return {
        {polygonPath({{16, 0}, {16, 32}, {11, 32}, {11, 15}, {3, 15}}), kLightGrey},
        {polygonPath({{16, 0}, {29, 15}, {21, 15}, {21, 32}, {16, 32}}), kBlack},
        {polygonPath({{11, 32}, {21, 32}, {19, 30}, {11, 30}}), kDarkGrey},
    };
}

std::vector<IconPart> exitFigure() {
    QPainterPath shadow;
    shadow.addEllipse(QPointF(17, 17), 13, 13);
    QPainterPath disc;
    disc.addEllipse(QPointF(15, 15), 12, 12);
    QPainterPath cross;
    cross.moveTo(10.5, 10.5);
    cross.lineTo(19.5, 19.5);
    cross.moveTo(19.5, 10.5);
    cross.lineTo(10.5, 19.5);
    return {
        {shadow, kDarkGrey},
        {disc, kRed, kDarkRed, 2},
        {cross, QColor(), kWhite, 3},
    };
}

std::vector<IconPart> iconFigure(IconId icon) {
    switch (icon) {
    case IconId::Mouse:
        return mouseFigure();
    case IconId::DownArrow:
        return downArrowFigure();
    case IconId::UpArrow:
        return upArrowFigure();
    case IconId::Exit:
        return exitFigure();
    }
    return {};
}

QString svgNumber(qreal value) {
    return QString::number(value, 'g', 6);
}

QString svgPoint(const QPointF& point) {
    return svgNumber(point.x()) + QLatin1Char(' ') + svgNumber(point.y());
}

// Path data in SVG's notation; a subpath that returns to its start is closed with Z.
QString svgPathData(const QPainterPath& path) {
    QStringList commands;
    QPointF subpathStart;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const bool lastOfSubpath = i + 1 == path.elementCount() || path.elementAt(i + 1).isMoveTo();
        if (e.isMoveTo()) {
            subpathStart = e;
            commands << QStringLiteral("M ") + svgPoint(e);
        } else if (e.isLineTo()) {
            if (lastOfSubpath && QPointF(e) == subpathStart) {
                commands << QStringLiteral("Z");
            } else {
                commands << QStringLiteral("L ") + svgPoint(e);
            }
        } else if (e.isCurveTo()) {
            const QPointF end = path.elementAt(i + 2);
            commands << QStringLiteral("C ") + svgPoint(e) + QLatin1Char(' ') +
                            svgPoint(path.elementAt(i + 1)) + QLatin1Char(' ') + svgPoint(end);
            i += 2;
            const bool closes = i + 1 == path.elementCount() || path.elementAt(i + 1).isMoveTo();
            if (closes && end == subpathStart) {
                commands << QStringLiteral("Z");
            }
        }
    }
    return commands.join(QLatin1Char(' '));
}

QString svgColour(const QColor& colour) {
    return colour.isValid() ? colour.name(QColor::HexRgb) : QStringLiteral("none");
}

} // namespace

Picture Picture::tile(TileSet set, int digit) {
    Picture p;
    p.kind = Kind::Tile;
    p.set = set;
    p.digit = digit;
    return p;
}

Picture Picture::ofIcon(IconId icon) {
    Picture p;
    p.kind = Kind::Icon;
    p.icon = icon;
    return p;
}

bool Picture::operator==(const Picture& other) const {
    if (kind != other.kind) {
        return false;
    }
    switch (kind) {
    case Kind::None:
        return true;
    case Kind::Tile:
        return set == other.set && digit == other.digit;
    case Kind::Icon:
        return icon == other.icon;
    }
    return false;
}

QPixmap Picture::render(QSize sizePx, qreal devicePixelRatio) const {
    const QSize device(qRound(sizePx.width() * devicePixelRatio),
                       qRound(sizePx.height() * devicePixelRatio));
    QImage image;
    if (kind == Kind::Tile) {
        image = drawTile(set, digit, device);
    } else if (kind == Kind::Icon) {
        image = drawIcon(icon, qMin(device.width(), device.height()));
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QColor tileEllipseColour() {
    return kTileBlue;
}

QPointF tileEllipsePoint() {
    const qreal digitLeft = (kTileWidth - kDigitMaxWidth) / 2;
    return QPointF((kEllipseInset + digitLeft) / 2 / kTileWidth, 0.5);
}

QColor groundColour(TileSet set) {
    return set == TileSet::YellowGround ? QColor(0xFF, 0xFF, 0x66) : QColor(0xCC, 0xFF, 0xCC);
}

QImage drawTile(TileSet set, int digit, QSize sizePx) {
    QImage image(sizePx.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(groundColour(set));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(image.width() / kTileWidth, image.height() / kTileHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(kTileBlue);
    const QRectF ellipse(kEllipseInset, kEllipseInset, kTileWidth - 2 * kEllipseInset,
                         kTileHeight - 2 * kEllipseInset);
    p.drawEllipse(ellipse);

    // The digit's ink, scaled to its height and centred on the ellipse's centre; a glyph
    // that would come out narrower or wider than the usual digit width is eased into it.
    const QPainterPath glyph = digitOutline(digit);
    const QRectF ink = glyph.boundingRect();
    if (ink.isEmpty()) {
        return image;
    }
    const qreal scale = kDigitInkHeight / ink.height();
    const qreal width = std::clamp(ink.width() * scale, kDigitMinWidth, kDigitMaxWidth);
    p.translate(ellipse.center());
    p.scale(width / ink.width(), scale);
    p.translate(-ink.center());
    p.fillPath(glyph, kDigitYellow);
    return image;
}

QImage drawIcon(IconId icon, int sizePx) {
    QImage image(QSize(sizePx, sizePx).expandedTo(QSize(1, 1)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(image.width() / kIconGrid, image.height() / kIconGrid);
    for (const IconPart& part : iconFigure(icon)) {
        p.setBrush(part.fill.isValid() ? QBrush(part.fill) : QBrush(Qt::NoBrush));
        if (part.stroke.isValid()) {
            p.setPen(
                QPen(part.stroke, part.strokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        } else {
            p.setPen(Qt::NoPen);
        }
        p.drawPath(part.path);
    }
    return image;
}

QIcon programIcon() {
    QIcon result;
    for (int size : {16, 32, 48, 64, 128}) {
        result.addPixmap(QPixmap::fromImage(drawIcon(IconId::Mouse, size)));
    }
    return result;
}

QByteArray mouseIconSvg() {
    QString svg = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" "
                                 "height=\"32\" viewBox=\"0 0 32 32\">\n");
    for (const IconPart& part : mouseFigure()) {
        svg += QStringLiteral("  <path d=\"%1\" fill=\"%2\"")
                   .arg(svgPathData(part.path), svgColour(part.fill));
        if (part.stroke.isValid()) {
            svg += QStringLiteral(" stroke=\"%1\" stroke-width=\"%2\" stroke-linecap=\"butt\" "
                                  "stroke-linejoin=\"round\"")
                       .arg(svgColour(part.stroke), svgNumber(part.strokeWidth));
        }
        svg += QStringLiteral("/>\n");
    }
    svg += QStringLiteral("</svg>\n");
    return svg.toUtf8();
}

QByteArray mouseIconIco() {
    constexpr std::array kSizes{16, 24, 32, 48, 64, 128, 256};
    constexpr int kHeaderBytes = 6;
    constexpr int kEntryBytes = 16;
    QByteArray header;
    QByteArray images;
    QDataStream out(&header, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(kSizes.size()); // reserved, icon, image count
    for (const int size : kSizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        drawIcon(IconId::Mouse, size).save(&buffer, "PNG");
        const quint8 side = size >= 256 ? 0 : quint8(size); // 0 stands for 256
        out << side << side << quint8(0) << quint8(0)       // no palette, reserved
            << quint16(1) << quint16(32)                    // planes, bits per pixel
            << quint32(png.size())
            << quint32(kHeaderBytes + kEntryBytes * int(kSizes.size()) + images.size());
        images += png;
    }
    return header + images;
}

} // namespace tik
