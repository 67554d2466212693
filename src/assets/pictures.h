// Picture set: number tiles and icons, drawn by the program at any size.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QSize>

namespace tik {

enum class TileSet { YellowGround, GreenGround };
enum class IconId { Mouse, DownArrow, UpArrow, Exit };

// What an image control shows. Comparing two Pictures tells whether two controls show the
// same picture; the pixels are drawn on demand at the control's size.
struct Picture {
    enum class Kind { None, Tile, Icon };
    Kind kind = Kind::None;
    TileSet set = TileSet::YellowGround;
    int digit = 0; // 1..9 for a tile
    IconId icon = IconId::Mouse;

    static Picture tile(TileSet set, int digit);
    static Picture ofIcon(IconId icon);
    bool isNull() const { return kind == Kind::None; }
    bool operator==(const Picture& other) const;

    // The picture drawn to fill sizePx logical pixels at the given device pixel ratio.
    QPixmap render(QSize sizePx, qreal devicePixelRatio) const;
};

// The ground colour of a set's corners: #FFFF66 yellow, #CCFFCC green.
QColor groundColour(TileSet set);

// The blue of a tile's ellipse.
QColor tileEllipseColour();
// A point of a tile's ellipse left of its digit, at half height: halfway between the ellipse's
// left edge and the widest digit's, as fractions of the tile's width and height.
QPointF tileEllipsePoint();

// A tile: blue ellipse about 3 px in from every edge (at the 62 × 105 design size), a yellow
// serif digit centred in it, flat ground in the corners. Scales with size.
QImage drawTile(TileSet set, int digit, QSize sizePx);

// An icon drawn on a transparent square of sizePx × sizePx.
QImage drawIcon(IconId icon, int sizePx);

// The mouse icon at the usual sizes, as the program's and the first screens' window icon.
QIcon programIcon();

// The mouse icon as a scalable SVG document on the same 32 × 32 grid, for the desktop icon theme.
QByteArray mouseIconSvg();

// The mouse icon as a Windows icon file: one PNG image for each of the sizes Explorer and the
// taskbar pick from (16 to 256 px), for the program file's resources.
QByteArray mouseIconIco();

} // namespace tik
