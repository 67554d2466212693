// Layout dump: builds every screen on a stage of the given size and lists its controls' places.
#include "program/layout_dump.h"

#include "app/controls.h"
#include "app/game.h"
#include "app/screen.h"
#include "app/stage.h"
#include "assets/pictures.h"
#include "program/screens.h"
#include "screens/eniyiler.h"
#include "screens/number_order.h"
#include "screens/sagsol.h"
#include "screens/surukle.h"
#include "storage/score_book.h"
#include "timing/clock.h"
#include "timing/timer_service.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPalette>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>
#include <vector>

namespace tik {

namespace {

// The two strings go in together in one pass; each number then takes the lowest marker left, so
// the order of the arg calls is the order of the columns.
QString line(const QString& screen, const QString& name, QRect r) {
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(screen, name)
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

// One placed rectangle: a layer or a control, on the stage.
struct Placed {
    // The layer's own entry carries the same text here and in its name.
    QString screen;
    QString name;
    QRect rect;
    // Only distance() reads this: a point inside an outline can be free, while one inside another
    // kind of control is covered.
    bool outline = false;
};

// Builds every screen of the game on a stage of that size and hands each placed rectangle, in
// the table's order (the layer first), to `take` with its screen and its design.
template <class Take> void placeAll(QSize stageSize, Take take) {
    SteadyClock clock;
    TimerService timers(clock, TimerService::Scheduling::Manual);
    Game game(timers, gameTable());
    const QTemporaryDir folder; // the best list reads an empty score folder
    game.setScoreBook(std::make_shared<ScoreBook>(ScoreSetup{}, folder.path()));
    // The size is set before the first screen is loaded, as every rectangle is measured right
    // after its load.
    game.shell().stage().setWindowedSize(stageSize);

    for (const QString& name : screenNames()) {
        Screen* screen = game.chain().load(name);
        // The null design marks the layer itself and so the start of a screen; layoutJson() relies
        // on it coming before the screen's controls.
        take(*screen, Placed{name, name, screen->geometry()}, nullptr);
        for (const Screen::Built& control : screen->built()) {
            // A widget's own position is relative to its parent; mapping its corner to the stage
            // gives controls at any depth the same origin. The stage must be an ancestor of the
            // widget.
            const QRect onStage(control.widget->mapTo(&game.shell().stage(), QPoint(0, 0)),
                                control.widget->size());
            // The design is handed over by pointer and the game ends with this function, so a
            // receiver that needs it later copies it, as layoutJson() does.
            take(
                *screen,
                Placed{name, control.spec.name, onStage, control.spec.kind == ControlKind::Outline},
                &control.spec);
        }
    }
}

// How far a pixel lies from a rectangle: 0 on it; inside an outline, how far from its edges.
int distance(QPoint p, const Placed& placed) {
    const QRect& r = placed.rect;
    // right() and bottom() are the last pixels inside: for x 10 and width 5, right() is 14, and a
    // point at 17 lies 3 away.
    const int dx = p.x() < r.x() ? r.x() - p.x() : (p.x() > r.right() ? p.x() - r.right() : 0);
    const int dy = p.y() < r.y() ? r.y() - p.y() : (p.y() > r.bottom() ? p.y() - r.bottom() : 0);
    if (placed.outline && dx == 0 && dy == 0) {
        return std::min({p.x() - r.x(), r.right() - p.x(), p.y() - r.y(), r.bottom() - p.y()});
    }
    // The larger of the two gaps counts, not the diagonal: 3 pixels aside and 5 below is 5. On a
    // solid rectangle both gaps are 0.
    return std::max(dx, dy);
}

// The point of `region` farthest from its border and from every rectangle of `others`, on a grid
// of about 160 steps along its longer side; none when it lies less than 3 pixels clear.
std::optional<QPoint> freePoint(QRect region, const std::vector<const Placed*>& others) {
    // A side of 1600 gives steps of 10; one of 200 would give 1, which is raised to 2.
    const int step = std::max(2, std::max(region.width(), region.height()) / 160);
    // Below any distance, so the first point tried is always taken. A region under 3 pixels wide
    // or high has no inner point to try, and the result is none.
    int best = -1;
    QPoint point;
    for (int y = region.y() + 1; y < region.bottom(); y += step) {
        for (int x = region.x() + 1; x < region.right(); x += step) {
            // Starts as the distance to the region's own border; the other rectangles can only
            // lower it.
            int clear =
                std::min({x - region.x(), region.right() - x, y - region.y(), region.bottom() - y});
            for (const Placed* other : others) {
                // A point that can no longer beat the best needs no further checks. Equal points
                // lose too, so the topmost, then leftmost, of the best is kept.
                if (clear <= best) {
                    break;
                }
                clear = std::min(clear, distance(QPoint(x, y), *other));
            }
            if (clear > best) {
                best = clear;
                point = QPoint(x, y);
            }
        }
    }
    if (best < 3) {
        return std::nullopt;
    }
    return point;
}

// The stretches of the stage's outermost rows and columns (top, bottom, left, right) that no
// rectangle of `others` touches.
std::vector<QRect> freeEdges(QSize stage, const std::vector<const Placed*>& others) {
    std::vector<QRect> segments;
    auto edge = [&](bool horizontal, int fixed, int size) {
        int start = -1;
        for (int p = 0; p <= size; ++p) {
            const QPoint at = horizontal ? QPoint(p, fixed) : QPoint(fixed, p);
            // The position one past the end counts as covered, which closes a stretch that runs to
            // the edge's end. With size 10 and pixels 3 to 5 covered, the stretches start at 0
            // with length 3 and at 6 with length 4.
            const bool covered =
                p == size || std::any_of(others.begin(), others.end(),
                                         [&](const Placed* o) { return o->rect.contains(at); });
            if (!covered && start < 0) {
                start = p;
            }
            if (covered && start >= 0) {
                segments.push_back(horizontal ? QRect(start, fixed, p - start, 1)
                                              : QRect(fixed, start, 1, p - start));
                start = -1;
            }
        }
    };
    // A corner pixel belongs to a row and a column, so a free corner is in two stretches.
    edge(true, 0, stage.width());
    edge(true, stage.height() - 1, stage.width());
    edge(false, 0, stage.height());
    edge(false, stage.width() - 1, stage.height());
    return segments;
}

QJsonArray json(QRect r) {
    return QJsonArray{r.x(), r.y(), r.width(), r.height()};
}

// No point becomes an explicit null, so the key is there either way.
QJsonValue json(const std::optional<QPoint>& p) {
    return p ? QJsonValue(QJsonArray{p->x(), p->y()}) : QJsonValue(QJsonValue::Null);
}

// HexRgb leaves out the alpha channel; the digits are raised to capitals, as in #FF8000.
QString colourName(const QColor& colour) {
    return colour.name(QColor::HexRgb).toUpper();
}

// Without a default label, a compiler that checks switches over enums can point out a kind that
// has no name here.
QString kindName(ControlKind kind) {
    switch (kind) {
    case ControlKind::Label:
        return QStringLiteral("label");
    case ControlKind::Image:
        return QStringLiteral("image");
    case ControlKind::Frame:
        return QStringLiteral("frame");
    case ControlKind::Outline:
        return QStringLiteral("outline");
    case ControlKind::Oval:
        return QStringLiteral("oval");
    case ControlKind::Button:
        return QStringLiteral("button");
    case ControlKind::IconButton:
        return QStringLiteral("icon-button");
    case ControlKind::TextBox:
        return QStringLiteral("text-box");
    case ControlKind::List:
        return QStringLiteral("list");
    }
    return QString();
}

QString watchName(ScreenRow::Watch watch) {
    switch (watch) {
    case ScreenRow::Watch::None:
        return QStringLiteral("none");
    case ScreenRow::Watch::Above:
        return QStringLiteral("above");
    case ScreenRow::Watch::AboveAndStops:
        return QStringLiteral("above-and-stops");
    }
    return QString();
}

// The timed tasks in the game table's order, as a player plays them: each task's screen, its
// kind, the label that says it is done, and what is done on it: the tiles in the order they are
// hit, the digits with the values they start at and must reach, the chips each with the frame
// that takes it. Read off the screens as built, so the digits' values are those they show.
QJsonArray taskList(QSize stageSize) {
    QJsonArray tasks;
    const GameTable table = gameTable();
    placeAll(stageSize, [&](const Screen& screen, const Placed&, const ControlSpec* spec) {
        const bool task = std::any_of(table.begin(), table.end(), [&](const ScreenRow& row) {
            return row.isTask() && row.screenName() == screen.objectName();
        });
        if (spec != nullptr || !task) {
            return;
        }
        QJsonObject entry{{"screen", screen.objectName()}};
        if (const auto* order = qobject_cast<const NumberOrder*>(&screen)) {
            QJsonArray hits;
            for (int i = 0; i < ClickOrder::kTileCount; ++i) {
                hits.append(order->sayim(i)->objectName());
            }
            const bool click = order->variant() == NumberOrder::Variant::Click;
            entry.insert("kind", click ? "click-order" : "double-click-order");
            entry.insert("message", order->uyari()->objectName());
            entry.insert("hits", hits);
        } else if (const auto* sort = qobject_cast<const Sagsol*>(&screen)) {
            QJsonArray digits;
            for (int i = 0; i < DigitSort::kDigitCount; ++i) {
                digits.append(QJsonObject{{"name", sort->topsay(i)->objectName()},
                                          {"start", tagOf(sort->topsay(i)).toInt()},
                                          {"goal", DigitSort::kLowest + i}});
            }
            entry.insert("kind", "digit-sort");
            entry.insert("message", sort->uyari()->objectName());
            entry.insert("digits", digits);
        } else if (const auto* drag = qobject_cast<const Surukle*>(&screen)) {
            QJsonArray drops;
            for (int i = 0; i < Surukle::kColourCount; ++i) {
                drops.append(QJsonArray{drag->chip(i)->objectName(), drag->frame(i)->objectName()});
            }
            entry.insert("kind", "colour-drag");
            entry.insert("message", drag->mesaj()->objectName());
            entry.insert("drops", drops);
        }
        tasks.append(entry);
    });
    return tasks;
}

// One screen's layer as placed, with its controls and their designs.
struct Layer {
    QString name;
    QColor background;
    Placed self;
    std::vector<Placed> controls;
    std::vector<ControlSpec> specs;
};

std::vector<Layer> placedLayers(QSize stageSize) {
    std::vector<Layer> layers;
    placeAll(stageSize, [&](const Screen& screen, const Placed& placed, const ControlSpec* spec) {
        if (spec == nullptr) {
            layers.push_back({placed.screen, screen.backgroundColour(), placed, {}, {}});
            return;
        }
        layers.back().controls.push_back(placed);
        layers.back().specs.push_back(*spec);
    });
    return layers;
}

// The stopwatch's layer and its controls: above every screen of the chain.
std::vector<const Placed*> stopwatchRects(const std::vector<Layer>& layers) {
    std::vector<const Placed*> stopwatch;
    for (const ScreenRow& row : gameTable()) {
        if (row.place != ScreenRow::Place::Stopwatch) {
            continue;
        }
        const QString name = row.screenName();
        for (const Layer& layer : layers) {
            if (layer.name == name) {
                stopwatch.push_back(&layer.self);
                for (const Placed& control : layer.controls) {
                    stopwatch.push_back(&control);
                }
            }
        }
    }
    return stopwatch;
}

// A control: its kind, place, a point of it no other control of its screen (`own`) covers, its
// colours, and for a number tile a point of its ellipse.
QJsonObject controlJson(const Placed& control, const ControlSpec& spec,
                        const std::vector<const Placed*>& own) {
    std::vector<const Placed*> others;
    for (const Placed* other : own) {
        if (other != &control) {
            others.push_back(other);
        }
    }
    QJsonObject entry{{"name", control.name},
                      {"kind", kindName(spec.kind)},
                      {"rect", json(control.rect)},
                      {"free", json(freePoint(control.rect, others))}};
    if (spec.colour.isValid()) {
        entry.insert("colour", colourName(spec.colour));
    }
    if (spec.background.isValid()) {
        entry.insert("background", colourName(spec.background));
    }
    if (spec.picture.kind == Picture::Kind::Tile) {
        const QPointF at = tileEllipsePoint();
        const QRect& r = control.rect;
        entry.insert("ellipse",
                     QJsonArray{r.x() + int(r.width() * at.x()), r.y() + int(r.height() * at.y())});
    }
    return entry;
}

QJsonArray edgesJson(QSize stageSize, const std::vector<const Placed*>& others) {
    QJsonArray edges;
    for (const QRect& segment : freeEdges(stageSize, others)) {
        edges.append(json(segment));
    }
    return edges;
}

// A screen of the table: its place, its stopwatch, its background, its rectangle, a free point
// of it and the free stretches of the stage's edges (a task's with the stopwatch above it), and
// its controls.
QJsonObject screenJson(const ScreenRow& row, const Layer& layer,
                       const std::vector<const Placed*>& stopwatch, QSize stageSize) {
    const bool chain = row.place == ScreenRow::Place::Chain;
    std::vector<const Placed*> own;
    for (const Placed& control : layer.controls) {
        own.push_back(&control);
    }
    std::vector<const Placed*> withStopwatch = own;
    withStopwatch.insert(withStopwatch.end(), stopwatch.begin(), stopwatch.end());
    QJsonArray controls;
    for (std::size_t i = 0; i < layer.controls.size(); ++i) {
        controls.append(controlJson(layer.controls[i], layer.specs[i], own));
    }
    return QJsonObject{{"name", layer.name},
                       {"place", chain ? QStringLiteral("chain") : QStringLiteral("stopwatch")},
                       {"watch", watchName(row.watch)},
                       {"background", colourName(layer.background)},
                       {"rect", json(layer.self.rect)},
                       {"free", json(freePoint(layer.self.rect, chain ? withStopwatch : own))},
                       {"edges", edgesJson(stageSize, row.isTask() ? withStopwatch : own)},
                       {"controls", controls}};
}

} // namespace

QStringList layoutLines(QSize stageSize) {
    QStringList lines;
    placeAll(stageSize, [&](const Screen&, const Placed& placed, const ControlSpec*) {
        lines << line(placed.screen, placed.name, placed.rect);
    });
    return lines;
}

QByteArray layoutJson(QSize stageSize) {
    const std::vector<Layer> layers = placedLayers(stageSize);
    const std::vector<const Placed*> stopwatch = stopwatchRects(layers);
    QJsonArray screens;
    std::size_t index = 0;
    for (const ScreenRow& row : gameTable()) {
        screens.append(screenJson(row, layers.at(index++), stopwatch, stageSize));
    }
    const QJsonObject colours{
        {"tileEllipse", colourName(tileEllipseColour())},
        {"rowBlink", colourName(Eniyiler::blinkColour())},
        {"buttonFace", colourName(QApplication::palette().color(QPalette::Button))}};
    const QJsonObject document{{"stage", QJsonArray{stageSize.width(), stageSize.height()}},
                               {"edges", edgesJson(stageSize, {})},
                               {"colours", colours},
                               {"screens", screens},
                               {"tasks", taskList(stageSize)}};
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

} // namespace tik
