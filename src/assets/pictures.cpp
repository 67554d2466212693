// Picture set: number tiles and icons drawn with QPainter.
#include "assets/pictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace tik {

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

QColor groundColour(TileSet set) {
    return set == TileSet::YellowGround ? QColor(0xFF, 0xFF, 0x66) : QColor(0xCC, 0xFF, 0xCC);
}

QImage drawTile(TileSet set, int digit, QSize sizePx) {
    QImage image(sizePx.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(groundColour(set));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double sx = image.width() / 62.0;
    const double sy = image.height() / 105.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x00, 0x00, 0xFF));
    p.drawEllipse(QRectF(3 * sx, 3 * sy, 56 * sx, 99 * sy));
    QFont font;
    font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                      QStringLiteral("DejaVu Serif")});
    font.setPixelSize(qMax(1, qRound(78 * sy)));
    p.setFont(font);
    p.setPen(QColor(0xFF, 0xFF, 0x66));
    p.drawText(QRectF(0, 0, image.width(), image.height()), Qt::AlignCenter,
               QString::number(digit));
    return image;
}

QImage drawIcon(IconId icon, int sizePx) {
    QImage image(QSize(sizePx, sizePx).expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(image.width() / 32.0, image.height() / 32.0);
    switch (icon) {
    case IconId::Mouse:
        p.setPen(QPen(Qt::black, 1.2));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(8, 6, 16, 24), 7, 7);
        break;
    case IconId::DownArrow:
    case IconId::UpArrow:
    case IconId::Exit:
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::darkGray);
        p.drawRect(QRectF(11, 0, 10, 32));
        break;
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

} // namespace tik
