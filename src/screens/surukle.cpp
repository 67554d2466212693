// Colour-drag task: chips dropped on their frames (the rule in ColourMatch), the wrong-colour
// message, and the last drop.
#include "screens/surukle.h"

#include "app/chain.h"
#include "app/controls.h"
#include "app/drag.h"
#include "app/shell.h"
#include "screens/colour_symbols.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>

namespace tik {

// Runs the colour-drag task from one table of eight colours. The constructor builds the controls
// from it, then ties each chip to its colour's tag and each frame to a drop handler that carries
// the frame's index. A drop goes through dropOn, which asks ColourMatch for an outcome and either
// starts the feedback timer or hides the chip and paints the frame. The timer's ticks show and
// hide the message, and once every colour is matched the last tick moves the chain on. The row
// index is shared by the chips, the frames, the paint colours and the rule, so their order must
// stay in step.
const QString Surukle::kWrongColour = QStringLiteral("Yanlış rengi getirdin.");
const QString Surukle::kAllColours = QStringLiteral("Bravo! Tüm renkleri getirdin.");

namespace {

constexpr int kFeedbackMs = 250;
constexpr int kCompleteFeedbackMs = 500;
const QColor kBackground(0xFF, 0xE0, 0xC0);

constexpr int kChipWidth = 735;
constexpr int kChipHeight = 780;
constexpr int kFrameTop = 6840;
constexpr int kFrameWidth = 960;
constexpr int kFrameHeight = 1050;
// The outline surrounds the frame evenly: for the first colour it runs from 1035 to 2175 around a
// frame from 1125 to 2085, 90 on either side, and from 6705 to 8025 around 6840 to 7890, 135 above
// and below.
constexpr int kOutlineTop = 6705;
constexpr int kOutlineWidth = 1140;
constexpr int kOutlineHeight = 1320;
constexpr int kCaptionTop = 8100;
constexpr int kCaptionWidth = 960;
constexpr int kCaptionHeight = 330;
// The colour help's symbol: centred on the chip, and low in the frame, just above its name.
constexpr int kSymbolSide = 480;
constexpr int kFrameSymbolCentre = 750;

// One colour: its chip, its frame with outline and caption. An invalid colour stands for the
// style's button face.
struct Colour {
    // UTF-8, with letters outside Latin-1. It completes the control names "k_" and "h_" and is
    // also what the rule receives for a dropped chip.
    const char* tag;
    QColor colour;
    QPoint chip;
    int frameLeft;
    int outlineLeft;
    int captionLeft;
    const char* caption;
};

// A row's position is its frame index in dropOn, so moving a row means moving its entry in
// ColourIndex too.
const Colour kColours[Surukle::kColourCount] = {
    {"sari", QColor(0xFF, 0xFF, 0x00), {10845, 2205}, 1125, 1035, 1125, "Sarı"},
    {"kırmızı", QColor(0xFF, 0x00, 0x00), {8010, 2340}, 2430, 2340, 2430, "Kırmızı"},
    {"yeşil", QColor(0x00, 0xFF, 0x00), {10845, 4995}, 3735, 3645, 3735, "Yeşil"},
    {"mavi", QColor(0x00, 0x00, 0xFF), {2970, 2070}, 5040, 4950, 5040, "Mavi"},
    {"pembe", QColor(0xFF, 0x80, 0xFF), {3600, 4590}, 6345, 6255, 6345, "Pembe"},
    {"gri", QColor(), {180, 3915}, 7650, 7560, 7650, "Gri"},
    {"beyaz", QColor(0xFF, 0xFF, 0xFF), {5580, 2520}, 8955, 8865, 8955, "Beyaz"},
    {"siyah", QColor(0x00, 0x00, 0x00), {270, 2205}, 10260, 10170, 10215, "Siyah"},
};

enum ColourIndex { Sari, Kirmizi, Yesil, Mavi, Pembe, Gri, Beyaz, Siyah };

// The palette is read at the call, not stored in the table, because the table is initialised
// before a QApplication created in main exists.
QColor colourOf(const Colour& c) {
    return c.colour.isValid() ? c.colour : QApplication::palette().color(QPalette::Button);
}

QString colourTag(int index) {
    return QString::fromUtf8(kColours[index].tag);
}

// Listed in row order, so that position i in the rule is the same colour as frame i.
QStringList colourTags() {
    QStringList tags;
    for (int i = 0; i < Surukle::kColourCount; ++i) {
        tags << colourTag(i);
    }
    return tags;
}

// Top to bottom: the frames; mesaj; Label8 … Label1; Label9; Shape8 … Shape1; the chips.
ControlTable controls() {
    ControlTable table;
    for (int i = 0; i < Surukle::kColourCount; ++i) {
        table.push_back({.kind = ControlKind::Frame,
                         .name = QStringLiteral("h_") + colourTag(i),
                         .twips = {kColours[i].frameLeft, kFrameTop, kFrameWidth, kFrameHeight},
                         .background = kBackground});
    }
    table.push_back({.kind = ControlKind::Label,
                     .name = "mesaj",
                     .twips = {315, 3555, 11760, 2400},
                     .text = Surukle::kWrongColour,
                     .font = {QStringLiteral("Arial"), 48},
                     .colour = QColor(0xFF, 0x00, 0x00),
                     .align = Qt::AlignHCenter,
                     .hidden = true});
    // Counts down because the table runs from top to bottom: row 7 gives Label8 first and row 0
    // gives Label1 last.
    for (int i = Surukle::kColourCount - 1; i >= 0; --i) {
        table.push_back(
            {.kind = ControlKind::Label,
             .name = QStringLiteral("Label%1").arg(i + 1),
             .twips = {kColours[i].captionLeft, kCaptionTop, kCaptionWidth, kCaptionHeight},
             .text = QString::fromUtf8(kColours[i].caption),
             .font = {QStringLiteral("MS Sans Serif"), 9.75, true},
             .align = Qt::AlignHCenter});
    }
    table.push_back({.kind = ControlKind::Label,
                     .name = "Label9",
                     .twips = {360, 270, 8070, 1275},
                     .text = "Aşağıdaki renk kutularını uygun yerlere sürükleyiniz.",
                     .font = {QStringLiteral("Arial"), 26.25},
                     .colour = QColor(0x00, 0x00, 0x80),
                     .align = Qt::AlignHCenter});
    for (int i = Surukle::kColourCount - 1; i >= 0; --i) {
        table.push_back(
            {.kind = ControlKind::Outline,
             .name = QStringLiteral("Shape%1").arg(i + 1),
             .twips = {kColours[i].outlineLeft, kOutlineTop, kOutlineWidth, kOutlineHeight},
             .colour = Qt::black});
    }
    // The chips' stacking differs from the row order, hence the explicit list. The constructor
    // looks up a chip for every row, so each colour has to appear here once.
    for (int i : {Pembe, Gri, Siyah, Beyaz, Yesil, Mavi, Kirmizi, Sari}) {
        const Colour& c = kColours[i];
        table.push_back({.kind = ControlKind::Label,
                         .name = QStringLiteral("k_") + colourTag(i),
                         .twips = {c.chip.x(), c.chip.y(), kChipWidth, kChipHeight},
                         .background = colourOf(c)});
    }
    return table;
}

} // namespace

Surukle::Surukle(Shell& shell, Chain& chain, const QString& name)
    : TaskScreen(shell, chain, name, kBackground), shell_(shell), match_(colourTags()) {
    build(controls());
    for (int i = 0; i < kColourCount; ++i) {
        const QString tag = colourTag(i);
        paint_[i] = colourOf(kColours[i]);

        auto* chip = control<Label>(QStringLiteral("k_") + tag);
        setTag(chip, tag);
        enableAutomaticDrag(chip);
        chips_[i] = chip;

        auto* frame = control<Frame>(QStringLiteral("h_") + tag);
        setDropHandler(frame, [this, i](Label* dropped) { dropOn(i, dropped); });
        frames_[i] = frame;

        if (chain.run().colourHelp) {
            new ColourSymbolMark(chip, i, {kChipWidth, kChipHeight},
                                 {kChipWidth / 2.0, kChipHeight / 2.0}, kSymbolSide);
            new ColourSymbolMark(frame, i, {kFrameWidth, kFrameHeight},
                                 {kFrameWidth / 2.0, double(kFrameSymbolCentre)}, kSymbolSide);
        }
    }
    mesaj_ = control<Label>(QStringLiteral("mesaj"));
    // A wrong colour: the message from the first quick tick to the sixth; the last chip: six
    // slower ticks of the bravo, then the next screen.
    setFeedback(
        mesaj_,
        {.tickMs = kFeedbackMs, .doneTickMs = kCompleteFeedbackMs, .doneText = kAllColours});
}

void Surukle::backgroundDoubleClicked() {
    shell_.endProgram();
}

void Surukle::dropOn(int frameIndex, Label* chip) {
    // The drop's own instant, before any other work: the eighth stops the stopwatch there.
    const std::int64_t at = chain().inputInstant();
    // The chip's colour is the one it was made for (its Tag shows it; nothing reads it back).
    const auto made = std::find(chips_.begin(), chips_.end(), chip);
    const QString colour = made == chips_.end() ? QString() : colourTag(int(made - chips_.begin()));
    const Outcome outcome = match_.drop(colour, frameIndex);
    if (outcome != Outcome::Wrong) {
        chip->hide();
        frames_[frameIndex]->setBackgroundColour(paint_[frameIndex]);
    }
    answer(outcome, frameIndex, at);
}

} // namespace tik
