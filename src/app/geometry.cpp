// Geometry: scale factor, centred design area, rectangles and fonts from design values.
#include "app/geometry.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace tik {

namespace {

// Fonts of the design, with the free metric-compatible faces that stand in for them.
QStringList familiesFor(const QString& family) {
    if (family == QLatin1String("Arial")) {
        return {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")};
    }
    if (family == QLatin1String("Times New Roman")) {
        return {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")};
    }
    if (family == QLatin1String("MS Sans Serif")) {
        return {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                QStringLiteral("DejaVu Sans")};
    }
    return {family};
}

} // namespace

Geometry Geometry::forScreen(QSize screen) {
    Geometry g;
    g.screenSize = screen;
    // The smaller ratio makes the whole design fit, and the spare room is split evenly. On 1920 ×
    // 1080 the ratios are 0.16 and 0.12, so the scale is 0.12, the used area 1440 × 1080 and the
    // origin (240, 0).
    g.scale =
        std::min(double(screen.width()) / kDesignWidth, double(screen.height()) / kDesignHeight);
    const int usedWidth = int(std::lround(kDesignWidth * g.scale));
    const int usedHeight = int(std::lround(kDesignHeight * g.scale));
    g.origin = QPoint((screen.width() - usedWidth) / 2, (screen.height() - usedHeight) / 2);
    return g;
}

int Geometry::px(int twips) const {
    return int(std::lround(twips * scale));
}

QRect Geometry::rect(int left, int top, int width, int height) const {
    // Position and size are rounded separately, so a right edge can differ by a pixel from px(left
    // + width): at 1/15, left 10 and width 10 give 1 + 1 = 2, while px(20) is 1.
    return QRect(px(left), px(top), px(width), px(height));
}

QRect Geometry::screenRect(int left, int top, int width, int height) const {
    return rect(left, top, width, height).translated(origin);
}

int Geometry::fontPixels(double points) const {
    // A point is 20 twips, so 12 points at 1/15 give 16 pixels. The floor of 1 is there because Qt
    // refuses a pixel size of zero or less.
    return std::max(1, int(std::lround(points * 20.0 * scale)));
}

QFont Geometry::font(const QString& family, double points, bool bold) const {
    QFont f;
    f.setFamilies(familiesFor(family));
    f.setPixelSize(fontPixels(points));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

} // namespace tik
