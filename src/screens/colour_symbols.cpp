// The eight symbols of the colour help, as painter paths on a unit square.
#include "screens/colour_symbols.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace tik {

namespace {

// The shape of a symbol in the unit square (0,0)–(1,1).
QPainterPath shapeOf(int index) {
    QPainterPath path;
    switch (ColourSymbol(index)) {
    case ColourSymbol::Ring:
        // A ring, not a disc: a filled round and the filled square are too alike when small.
        path.addEllipse(QPointF(0.5, 0.5), 0.4, 0.4);
        path.addEllipse(QPointF(0.5, 0.5), 0.22, 0.22);
        break;
    case ColourSymbol::Square:
        path.addRect(QRectF(0.18, 0.18, 0.64, 0.64));
        break;
    case ColourSymbol::Triangle:
        path.moveTo(0.5, 0.12);
        path.lineTo(0.9, 0.84);
        path.lineTo(0.1, 0.84);
        path.closeSubpath();
        break;
    case ColourSymbol::Star:
        for (int i = 0; i < 10; ++i) {
            const double radius = i % 2 == 0 ? 0.42 : 0.17;
            const double angle = -M_PI / 2 + i * M_PI / 5;
            const QPointF point(0.5 + radius * std::cos(angle), 0.54 + radius * std::sin(angle));
            i == 0 ? path.moveTo(point) : path.lineTo(point);
        }
        path.closeSubpath();
        break;
    case ColourSymbol::Cross: {
        // Slanted, an ×: upright, its middle would be the diamond's.
        QPainterPath plus;
        plus.addRect(QRectF(0.39, 0.06, 0.22, 0.88));
        plus.addRect(QRectF(0.06, 0.39, 0.88, 0.22));
        plus.setFillRule(Qt::WindingFill);
        path = QTransform().translate(0.5, 0.5).rotate(45).translate(-0.5, -0.5).map(plus);
        break;
    }
    case ColourSymbol::Heart:
        path.moveTo(0.5, 0.86);
        path.cubicTo(0.05, 0.55, 0.1, 0.15, 0.5, 0.32);
        path.cubicTo(0.9, 0.15, 0.95, 0.55, 0.5, 0.86);
        path.closeSubpath();
        break;
    case ColourSymbol::Diamond:
        // Tall and narrow: the heart and the cross are wide.
        path.moveTo(0.5, 0.04);
        path.lineTo(0.72, 0.5);
        path.lineTo(0.5, 0.96);
        path.lineTo(0.28, 0.5);
        path.closeSubpath();
        break;
    case ColourSymbol::Moon: {
        QPainterPath disc;
        disc.addEllipse(QPointF(0.48, 0.5), 0.36, 0.36);
        QPainterPath bite;
        bite.addEllipse(QPointF(0.66, 0.42), 0.3, 0.3);
        path = disc.subtracted(bite);
        break;
    }
    }
    return path;
}

} // namespace

void drawColourSymbol(QPainter& painter, const QRectF& box, int index) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(box.width(), box.height());
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    // The disc: white, with a black rim a sixteenth of its size.
    const double rim = std::max(1.0, side / 16);
    painter.setPen(QPen(Qt::black, rim));
    painter.setBrush(Qt::white);
    painter.drawEllipse(square.adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2));
    // The shape, black, inside the disc.
    const double inset = side * 0.16;
    const QRectF inner = square.adjusted(inset, inset, -inset, -inset);
    QTransform toInner;
    toInner.translate(inner.left(), inner.top());
    toInner.scale(inner.width(), inner.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPath(toInner.map(shapeOf(index)));
    painter.restore();
}

ColourSymbolMark::ColourSymbolMark(QWidget* parent, int index, QSize parentTwips,
                                   QPointF centreTwips, int sideTwips)
    : QWidget(parent), index_(index), parentTwips_(parentTwips), centreTwips_(centreTwips),
      sideTwips_(sideTwips) {
    setObjectName(QStringLiteral("symbol"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    parent->installEventFilter(this);
    place();
    show();
}

bool ColourSymbolMark::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void ColourSymbolMark::place() {
    const QWidget* control = parentWidget();
    if (parentTwips_.isEmpty()) {
        return;
    }
    // Pixels per twip: the parent's size over its design size, as the stage laid it out.
    const double scale = double(control->width()) / parentTwips_.width();
    const int side = std::max(1, qRound(sideTwips_ * scale));
    const QPointF centre(centreTwips_.x() * scale,
                         centreTwips_.y() * double(control->height()) / parentTwips_.height());
    setGeometry(qRound(centre.x() - side / 2.0), qRound(centre.y() - side / 2.0), side, side);
}

void ColourSymbolMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawColourSymbol(painter, rect(), index_);
}

} // namespace tik
