// Number-order tasks: nine tiles hit in order 1..9 (the rule in ClickOrder), the warning, and
// "done" to the game after six ticks.
#include "screens/number_order.h"

#include "app/chain.h"
#include "app/controls.h"
#include "assets/pictures.h"

namespace tik {

const QString NumberOrder::kWarning = QStringLiteral("Sıra bu sayıda değil !");
const QString NumberOrder::kWellDone = QStringLiteral("Tebrikler...");

namespace {

constexpr int kTileCount = ClickOrder::kTileCount;
// Six ticks of this length make 3 seconds, the span over which the feedback runs.
constexpr int kFeedbackMs = 500;
const QColor kBackground(0xFF, 0xFF, 0x80);

// Everything in which the twins differ.
struct Layout {
    // UTF-8 bytes, turned into a QString only when the control table is built.
    const char* instruction;
    QRect label1; // left, top, width, height in twips
    QPoint uyari;
    // Top left corners in twips, indexed from 0: entry i belongs to the tile that shows digit i +
    // 1, so the order here decides which digit stands where. The size is the same for each tile
    // and is set in controls().
    QPoint tiles[kTileCount];
};

// Read by index: digit 1 stands at (10305, 6705), near the bottom right, and digit 9 at (855,
// 6075), near the bottom left.
const Layout kClickLayout = {
    "Aşağıdaki sayılara sırası ile tıkla.",
    QRect(765, 450, 7800, 780),
    QPoint(1260, 3195),
    {{10305, 6705},
     {1035, 1845},
     {4545, 6840},
     {10350, 1755},
     {3510, 4680},
     {3555, 1755},
     {8325, 4455},
     {6300, 1620},
     {855, 6075}},
};

const Layout kDoubleClickLayout = {
    "Aşağıdaki sayılara sırası ile çift tıkla.",
    QRect(495, 450, 8250, 690),
    QPoint(1305, 2790),
    {{1440, 6615},
     {5895, 1890},
     {3555, 4545},
     {7650, 6615},
     {1260, 2115},
     {4590, 6615},
     {8415, 4455},
     {10350, 1350},
     {10485, 6705}},
};

const Layout& layoutOf(NumberOrder::Variant variant) {
    return variant == NumberOrder::Variant::Click ? kClickLayout : kDoubleClickLayout;
}

QString tileName(int index) {
    return arrayName(QStringLiteral("sayim"), index);
}

// Top to bottom. The click task: sayim(8) … sayim(1), Label1, sayim(0), uyari; the double-click
// task: uyari, sayim(0), Label1, sayim(1) … sayim(8).
ControlTable controls(NumberOrder::Variant variant) {
    const Layout& layout = layoutOf(variant);
    const ControlSpec instruction{.kind = ControlKind::Label,
                                  .name = "Label1",
                                  .twips = layout.label1,
                                  .text = QString::fromUtf8(layout.instruction),
                                  .font = {QStringLiteral("Arial"), 26.25},
                                  .colour = QColor(0x00, 0x00, 0x80),
                                  .align = Qt::AlignHCenter,
                                  .oneLine = true};
    // Both twins share the size and the text; only the corner comes from the layout. It starts
    // hidden, since it is feedback and not part of the opening picture.
    const ControlSpec warning{.kind = ControlKind::Label,
                              .name = "uyari",
                              .twips = QRect(layout.uyari, QSize(10275, 3210)),
                              .text = NumberOrder::kWarning,
                              .font = {QStringLiteral("Times New Roman"), 72},
                              .colour = QColor(0xFF, 0x00, 0x00),
                              .align = Qt::AlignHCenter,
                              .hidden = true};
    // The picture number is one above the index: tile(0) draws digit 1, tile(8) digit 9.
    auto tile = [&](int i) {
        return ControlSpec{.kind = ControlKind::Image,
                           .name = tileName(i),
                           .twips = QRect(layout.tiles[i], QSize(930, 1575)),
                           .picture = Picture::tile(TileSet::YellowGround, i + 1)};
    };
    ControlTable table;
    // The order of the table is the stacking order, and it matters because the warning's box
    // overlaps some tiles. In the click task it lies below them all, so digit 5 at (3510, 4680)
    // stands in front of it; in the double-click task it lies above them.
    if (variant == NumberOrder::Variant::Click) {
        for (int i = kTileCount - 1; i >= 1; --i) {
            table.push_back(tile(i));
        }
        table.insert(table.end(), {instruction, tile(0), warning});
    } else {
        table = {warning, tile(0), instruction};
        for (int i = 1; i < kTileCount; ++i) {
            table.push_back(tile(i));
        }
    }
    return table;
}

} // namespace

NumberOrder::NumberOrder(Shell& shell, Chain& chain, const QString& name, Variant variant)
    : TaskScreen(shell, chain, name, kBackground), variant_(variant) {
    // The controls must exist before the lookups by name below can find them.
    build(controls(variant));
    uyari_ = control<Label>(QStringLiteral("uyari"));
    for (int i = 0; i < kTileCount; ++i) {
        Image* tile = control<Image>(tileName(i));
        // Each twin connects one signal only, so in the double-click task a single click never
        // reaches kontrol() and cannot count as a wrong move.
        if (variant_ == Variant::Click) {
            connect(tile, &Image::clicked, this, [this, i] { kontrol(i); });
        } else {
            connect(tile, &Image::doubleClicked, this, [this, i] { kontrol(i); });
        }
        sayim_[i] = tile;
    }
    // A tile out of order: the warning from the first tick to the sixth; the last tile: the
    // same ticks with "Tebrikler...", then the next screen.
    setFeedback(uyari_, {.tickMs = kFeedbackMs, .doneText = kWellDone});
}

// Replaces the whole rule object, so no progress from an earlier load carries over.
void NumberOrder::loadStep() {
    order_ = ClickOrder();
}

// `index` must lie in 0..8, as it goes unchecked into sayim_; the tile showing digit 4 is index 3.
void NumberOrder::kontrol(int index) {
    const std::int64_t at = chain().inputInstant();
    const Outcome outcome = order_.hit(index);
    // Tests for "not wrong" so that the hit that completes the row hides its tile too. A tile hit
    // out of turn stays visible and can be hit again later.
    if (outcome != Outcome::Wrong) {
        sayim_[index]->hide();
    }
    answer(outcome, index, at);
}

} // namespace tik
