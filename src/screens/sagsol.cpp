// Digit-sort task: left press raises a digit, right press lowers it (the rule in DigitSort); 1..9
// in a row tells the game the task is done, and six ticks later it goes on.
#include "screens/sagsol.h"

#include "app/chain.h"
#include "app/controls.h"
#include "app/shell.h"
#include "app/touch_input.h"
#include "assets/pictures.h"
#include "timing/timer_service.h"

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
constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;
constexpr int kFeedbackMs = 500;
constexpr int kOpenNextAtTick = 6;
constexpr int kTileWidth = 930;
constexpr int kTileHeight = 1575;
constexpr int kDigitRowTop = 3630;
constexpr int kSourceRowTop = 7245;
const QColor kBackground(0xC0, 0xFF, 0xC0);

constexpr int kDigitLefts[kDigitCount] = {270, 1575, 2910, 4275, 5625, 6930, 8235, 9540, 10845};
constexpr DigitSort::Row kStartDigits = DigitSort::kStartRow;
// Left of the source image of digit d at [d - 1]: 1 stands rightmost, 9 leftmost.
constexpr int kSourceLefts[kDigitCount] = {8055, 7065, 6075, 5085, 4095, 3105, 2115, 1125, 135};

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
    : Screen(shell, name, kBackground), chain_(chain) {
    build(controls());
    uyari_ = control<Label>(QStringLiteral("uyari"));
    dokunma_ = control<Label>(QStringLiteral("dokunma"));
    setTakesHold(this);
    setRightButton(RightButton::Used); // the right button lowers a digit
    connect(&chain_, &Chain::playedByTouch, dokunma_, &QWidget::show);
    for (int i = 0; i < kDigitCount; ++i) {
        Image* image = control<Image>(imageName(i));
        setTag(image, QString::number(kStartDigits[i]));
        connect(image, &Image::pressed, this, [this, i](int button) { topsayPressed(i, button); });
        topsay_[i] = image;
    }
    for (int digit = kLowestDigit; digit <= kHighestDigit; ++digit) {
        topsay_[kSourceBase + digit] = control<Image>(imageName(kSourceBase + digit));
    }

    timer1_ = new Timer(timers(), kFeedbackMs, this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    connect(timer1_, &Timer::tick, this, &Sagsol::feedbackTick);
}

Image* Sagsol::topsay(int index) const {
    if (index < 0 || index >= int(topsay_.size())) {
        return nullptr;
    }
    return topsay_[index];
}

void Sagsol::loadStep() {
    ticks_ = 0;
    dokunma_->setVisible(chain_.run().byTouch);
}

DigitSort::Row Sagsol::tags() const {
    DigitSort::Row row{};
    for (int i = 0; i < kDigitCount; ++i) {
        row[i] = tagOf(topsay_[i]).toInt();
    }
    return row;
}

void Sagsol::topsayPressed(int index, int button) {
    const std::int64_t at = chain_.inputInstant();
    const DigitSort::Button pressed = button == kLeftButton    ? DigitSort::Button::Left
                                      : button == kRightButton ? DigitSort::Button::Right
                                                               : DigitSort::Button::Other;
    sort_.setRow(tags());
    const Outcome outcome = sort_.press(index, pressed);
    // The picture and the Tag are set again on every press, also when the digit stays.
    const int v = sort_.row()[index];
    Image* image = topsay_[index];
    image->setPicture(topsay_[kSourceBase + v]->picture());
    setTag(image, QString::number(v));
    if (outcome == Outcome::Done) {
        TaskRun& task = chain_.run().taskNamed(objectName());
        if (!task.finishedAt.has_value()) {
            task.presses = sort_.presses();
            task.fewestPresses = sort_.fewestPresses();
        }
        uyari_->show();
        timer1_->start();
        chain_.taskDone(this, at);
    } else if (outcome == Outcome::Wrong) {
        chain_.wrongMove(this, index, at);
    }
}

void Sagsol::feedbackTick() {
    ++ticks_;
    if (ticks_ == kOpenNextAtTick) {
        chain_.next(this);
    }
}

} // namespace tik
