// The colour help's symbols: one shape for each of the colour task's eight colours, drawn black
// on a white disc with a black rim, so that it reads on any chip and on any frame, whatever
// colours the pupil sees.
#pragma once

#include <QRectF>
#include <QSize>
#include <QWidget>

class QPainter;

namespace tik {

// The shapes in the colour task's order of colours: yellow, red, green, blue, pink, grey, white,
// black.
enum class ColourSymbol { Ring, Square, Triangle, Star, Cross, Heart, Diamond, Moon };
inline constexpr int kColourSymbolCount = 8;

// Draws symbol `index` (0 … 7) on its disc, filling the square `box`.
void drawColourSymbol(QPainter& painter, const QRectF& box, int index);

// A symbol laid over a control: a square of `sideTwips` design twips centred on the point
// (`centreTwips`) of its parent, whose design size is `parentTwips`; it follows the parent's size
// at every layout, so it scales with the stage. Takes no mouse event: pressing it presses the
// control beneath, a drop on it is the control's.
class ColourSymbolMark : public QWidget {
    Q_OBJECT
public:
    ColourSymbolMark(QWidget* parent, int index, QSize parentTwips, QPointF centreTwips,
                     int sideTwips);
    int index() const { return index_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    int index_;
    QSize parentTwips_;
    QPointF centreTwips_;
    int sideTwips_;
};

} // namespace tik
