// Geometry: the run's one scale factor from design twips to device-independent pixels.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace tik {

// The design is 12000 × 9000 twips. s = min(W / 12000, H / 9000) pixels per twip; the design
// area is centred on the screen. At 800 × 600, s is exactly 1/15 and the origin is 0,0.
struct Geometry {
    static constexpr int kDesignWidth = 12000;
    static constexpr int kDesignHeight = 9000;

    QSize screenSize{800, 600};
    double scale = 1.0 / 15.0;
    QPoint origin{0, 0};

    static Geometry forScreen(QSize screen);

    int px(int twips) const;
    // A rectangle relative to its container (a frame, or a small window).
    QRect rect(int left, int top, int width, int height) const;
    // A rectangle of a full-screen screen: the design rectangle moved to the centred origin.
    QRect screenRect(int left, int top, int width, int height) const;
    // Font size in pixels for a size in points: round(points × 20 × s).
    int fontPixels(double points) const;
    QFont font(const QString& family, double points, bool bold = false) const;
};

} // namespace tik
