// Digit-sort task: left press raises a digit, right press lowers it (the rule in DigitSort); 1..9
// in a row tells the game the task is done, and six ticks later it goes on.
#include "screens/sagsol.h"

#include "app/chain.h"
#include "app/controls.h"
#include "app/touch_input.h"
#include "assets/pictures.h"

namespace tik {

const QString Sagsol::kInstruction =
    QStringLiteral("Aşağıdaki sayıları sıralayabilirmisin? Sayinin üzerine farenin sol tuşu ile "
                   "basarsan artar, sağ tuşu ile basarsan azalır.");
const QString Sagsol::kBravo = QStringLiteral("Bravo doğru sıralama bu işte");
const QString Sagsol::kTouchHint = QStringLiteral("Sağ tuş için parmağını basılı tut.");

namespace {

constexpr int kDigitCount = DigitSort::kDigitCount;
constexpr int kSourceBase = 10; // topsay(kSourceBase + d) holds the tile of digit d
constexpr int kLowestDigit = DigitSort::kLowest;
constexpr int kHighestDigit = DigitSort::kHighest;
constexpr int kFeedbackMs = 500;
constexpr int kTileWidth = 930;
constexpr int kTileHeight = 1575;
constexpr int kDigitRowTop = 3630;
constexpr int kSourceRowTop = 7245;
const QColor kBackground(0xC0, 0xFF, 0xC0);

// Neighbouring digits start at least 1305 twips apart and a tile is 930 wide, so the images do not
// overlap and a press belongs to one digit.
constexpr int kDigitLefts[kDigitCount] = {270, 1575, 2910, 4275, 5625, 6930, 8235, 9540, 10845};
constexpr DigitSort::Row kStartDigits = DigitSort::kStartRow;
// Left of the source image of digit d at [d - 1]: 1 stands rightmost, 9 leftmost.
constexpr int kSourceLefts[kDigitCount] = {8055, 7065, 6075, 5085, 4095, 3105, 2115, 1125, 135};

// One name array serves two groups: 0 to 8 are the digits the player presses, 11 to 19 the sources
// of their pictures. No image has the index 10.
QString imageName(int index) {
    return arrayName(QStringLiteral("topsay"), index);
}

// Top to bottom: the source images 19 … 11, the digit images 8 … 0, uyari, Label1. The source
// images are never shown and take no press.
ControlTable controls() {
    ControlTable table;
    for (int digit = kHighestDigit; digit >= kLowestDigit; --digit) {
        table.push_back({.kind = ControlKind::Image,
                         .name = imageName(kSourceBase + digit),
                         .twips = {kSourceLefts[digit - 1], kSourceRowTop, kTileWidth, kTileHeight},
                         .hidden = true,
                         .picture = Picture::tile(TileSet::GreenGround, digit)});
    }
    // The picture comes from the same start row that the constructor writes into the Tags. The two
    // must agree, or the first press would count from a digit other than the one shown.
    for (int i = kDigitCount - 1; i >= 0; --i) {
        table.push_back({.kind = ControlKind::Image,
                         .name = imageName(i),
                         .twips = {kDigitLefts[i], kDigitRowTop, kTileWidth, kTileHeight},
                         .picture = Picture::tile(TileSet::GreenGround, kStartDigits[i])});
    }
    table.push_back({.kind = ControlKind::Label,
                     .name = "uyari",
                     .twips = {45, 6390, 11805, 1410},
                     .text = Sagsol::kBravo,
                     .font = {QStringLiteral("Times New Roman"), 48},
                     .colour = QColor(0xFF, 0x00, 0x00),
                     .align = Qt::AlignHCenter,
                     .hidden = true});
    // Shown only when the game is played by touch, between the digits and the bravo.
    table.push_back({.kind = ControlKind::Label,
                     .name = "dokunma",
                     .twips = {360, 5520, 11280, 600},
                     .text = Sagsol::kTouchHint,
                     .font = {QStringLiteral("Arial"), 18},
                     .colour = QColor(0x00, 0x00, 0x80),
                     .align = Qt::AlignHCenter,
                     .hidden = true});
    table.push_back({.kind = ControlKind::Label,
                     .name = "Label1",
                     .twips = {360, 180, 8340, 2580},
                     .text = Sagsol::kInstruction,
                     .font = {QStringLiteral("Arial"), 26.25},
                     .colour = QColor(0x00, 0x00, 0x80),
                     .align = Qt::AlignHCenter});
    return table;
}

} // namespace

Sagsol::Sagsol(Shell& shell, Chain& chain, const QString& name)
    : TaskScreen(shell, chain, name, kBackground) {
    build(controls());
    uyari_ = control<Label>(QStringLiteral("uyari"));
    dokunma_ = control<Label>(QStringLiteral("dokunma"));
    setTakesHold(this);
    setRightButton(RightButton::Used); // the right button lowers a digit
    connect(&chain, &Chain::playedByTouch, dokunma_, &QWidget::show);
    for (int i = 0; i < kDigitCount; ++i) {
        Image* image = control<Image>(imageName(i));
        connect(image, &Image::pressed, this,
                [this, i](Qt::MouseButton button) { topsayPressed(i, button); });
        topsay_[i] = image;
    }
    for (int digit = kLowestDigit; digit <= kHighestDigit; ++digit) {
        topsay_[kSourceBase + digit] = control<Image>(imageName(kSourceBase + digit));
    }
    for (int i = 0; i < kDigitCount; ++i) {
        setTag(topsay_[i], QString::number(sort_.row()[i]));
    }
    // The bravo shows with the press that sorts the row, and stays; the sixth tick after it
    // opens the next screen, and the timer ticks on. A wrong press has no message.
    setFeedback(uyari_, {.tickMs = kFeedbackMs,
                         .wrongMovesAnswered = false,
                         .shownAtOnce = true,
                         .endsAtLastTick = false});
}

// An index outside the array gives null instead of reading past its end.
Image* Sagsol::topsay(int index) const {
    if (index < 0 || index >= int(topsay_.size())) {
        return nullptr;
    }
    return topsay_[index];
}

void Sagsol::loadStep() {
    dokunma_->setVisible(chain().run().byTouch);
}

void Sagsol::setDigits(const DigitSort::Row& row) {
    sort_.setRow(row);
    for (int i = 0; i < kDigitCount; ++i) {
        drawDigit(i);
    }
}

void Sagsol::drawDigit(int index) {
    const int v = sort_.row()[index];
    Image* image = topsay_[index];
    image->setPicture(topsay_[kSourceBase + v]->picture());
    setTag(image, QString::number(v));
}

void Sagsol::topsayPressed(int index, Qt::MouseButton button) {
    const std::int64_t at = chain().inputInstant();
    const Outcome outcome = sort_.press(index, button);
    // The picture and the Tag are set again on every press, also when the digit stays.
    drawDigit(index);
    answer(outcome, index, at,
           TaskPresses{.presses = sort_.presses(), .fewest = sort_.fewestPresses()});
}

} // namespace tik
