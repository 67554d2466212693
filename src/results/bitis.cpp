// Result screen `bitis`: copies the stopped stopwatch, computes the Score, records the game, opens
// the best list.
#include "results/bitis.h"

#include "app/controls.h"
#include "app/game.h"
#include "app/timer_service.h"
#include "results/score_setup.h"
#include "tasks/giris.h"
#include "timing/sure.h"

#include <QLineEdit>

namespace tik {

namespace {

// Shows the finished game's name and time for about four seconds, then writes the record and moves
// on to the best list. The constructor lays out the labels with sample texts. loadStep then
// overwrites them from the `giris` and `sure` screens, sums the Score from the copied digits and
// starts the delay timer. delayTick records the game on the fourth tick and opens `eniyiler`,
// which reads the outcome, the name and the Score back from this screen. The score files can be
// exchanged only until outcome_ is set.
constexpr int kDelayMs = 1000;
// Counted in ticks of kDelayMs, so the record is written about 4 x 1000 ms after loadStep starts
// the timer.
constexpr int kRecordAtTick = 4;
// Hundredths in one unit of each digit of the band: tens of seconds, seconds, tenths, hundredths.
constexpr qint64 kDigitWeights[4] = {1000, 100, 10, 1};
constexpr qint64 kHundredthsPerMinute = 6000;

const QColor kBackground(0xC0, 0xC0, 0xFF);
const QColor kNameColour(0xFF, 0x00, 0x00);
const QColor kTitleColour(0x00, 0x00, 0xC0);
const QColor kYellow(0xFF, 0xFF, 0x00);
const QColor kShadow(0x00, 0x00, 0x00);
const QString kArial = QStringLiteral("Arial");

// Each shadow lies this far right of its yellow figure, at the same top.
constexpr int kShadowOffset = 45;
constexpr int kDigitTop = 315;
constexpr int kDigitHeight = 2985;
constexpr int kMinutesLeft = 135;
constexpr int kMinutesWidth = 2805;
constexpr int kDigitWidth = 1410;
// Two pairs with room for the second colon between them: the second digit ends at 5490 + 1410 =
// 6900, the dots cover 7290 to 7620, and the third digit starts at 8010.
constexpr int kDigitLefts[4] = {4095, 5490, 8010, 9405};
constexpr int kDotWidth = 330;
constexpr int kDotHeight = 375;
constexpr int kDotTops[2] = {1035, 1800};
constexpr int kFirstColonLeft = 3375;
constexpr int kSecondColonLeft = 7290;

} // namespace

Bitis::Bitis(Game& game) : Screen(game, QStringLiteral("bitis"), kBackground) {
    setWindowTitle(QStringLiteral("Form1"));
    const Geometry& g = design();
    // Needs `this->` because the constructor's parameter `game` hides the member function of that
    // name. The optional is filled here so that scoreFiles(), which dereferences it unchecked, has
    // a value from construction on.
    scoreFiles_.emplace(ScoreFiles::forProgram(systemScoreSetup(), this->game().programFolder()));

    auto label = [&](QWidget* parent, const QString& name, const QString& text,
                     const QColor& colour, double points, Qt::Alignment align, int left, int top,
                     int width, int height) {
        auto* result = new Label(parent, text);
        result->setObjectName(name);
        result->setFont(g.font(kArial, points));
        result->setTextColour(colour);
        result->setHorizontalAlignment(align);
        place(result, left, top, width, height);
        return result;
    };

    // Sixteen characters, the longest name recordableName lets through; loadStep replaces the
    // sample.
    isim_ = label(this, QStringLiteral("isim"), QStringLiteral("1234567890123456"), kNameColour,
                  65.25, Qt::AlignHCenter, 0, 405, 11985, 1635);
    Label* title = label(this, QStringLiteral("Label1"), QStringLiteral("Toplam Süre"),
                         kTitleColour, 80.25, Qt::AlignHCenter, 0, 2385, 11985, 1770);

    auto* band = new Frame(this, kBackground);
    band->setObjectName(QStringLiteral("Frame1"));
    place(band, 0, 4455, 11985, 3480);

    const double digitPoints = 120;
    const char* const digitNames[4] = {"mn1", "mn2", "mn3", "mn4"};
    const char* const designDigits[4] = {"1", "0", "1", "0"};
    const QString designMinutes = QStringLiteral("11");
    dk_ = label(band, QStringLiteral("dk"), designMinutes, kYellow, digitPoints, Qt::AlignRight,
                kMinutesLeft, kDigitTop, kMinutesWidth, kDigitHeight);
    dkalt_ =
        label(band, QStringLiteral("dkalt"), designMinutes, kShadow, digitPoints, Qt::AlignRight,
              kMinutesLeft + kShadowOffset, kDigitTop, kMinutesWidth, kDigitHeight);
    for (int i = 0; i < 4; ++i) {
        const QString name = QString::fromLatin1(digitNames[i]);
        const QString text = QString::fromLatin1(designDigits[i]);
        mn_[i] = label(band, name, text, kYellow, digitPoints, Qt::AlignHCenter, kDigitLefts[i],
                       kDigitTop, kDigitWidth, kDigitHeight);
        mnalt_[i] =
            label(band, name + QStringLiteral("alt"), text, kShadow, digitPoints, Qt::AlignHCenter,
                  kDigitLefts[i] + kShadowOffset, kDigitTop, kDigitWidth, kDigitHeight);
    }

    // The colon dots: Shape1(0), (1) first colon, (3), (2) second colon; (4)..(7) their shadows.
    struct Dot {
        int index;
        int left;
        int top;
        QColor colour;
    };
    const Dot dots[8] = {
        {0, kFirstColonLeft, kDotTops[0], kYellow},
        {1, kFirstColonLeft, kDotTops[1], kYellow},
        {3, kSecondColonLeft, kDotTops[0], kYellow},
        {2, kSecondColonLeft, kDotTops[1], kYellow},
        {4, kFirstColonLeft + kShadowOffset, kDotTops[0], kShadow},
        {5, kFirstColonLeft + kShadowOffset, kDotTops[1], kShadow},
        {7, kSecondColonLeft + kShadowOffset, kDotTops[0], kShadow},
        {6, kSecondColonLeft + kShadowOffset, kDotTops[1], kShadow},
    };
    std::vector<QWidget*> yellowDots;
    std::vector<QWidget*> shadowDots;
    // The table's order, not the index, decides the stacking below; the index only goes into the
    // object name. Comparing the colour sorts each dot into the yellow or the shadow list.
    for (const Dot& dot : dots) {
        auto* shape = new Shape(band, Shape::Kind::FilledOval, dot.colour);
        shape->setObjectName(arrayName(QStringLiteral("Shape1"), dot.index));
        place(shape, dot.left, dot.top, kDotWidth, kDotHeight);
        (dot.colour == kYellow ? yellowDots : shadowDots).push_back(shape);
    }

    mxn_ = new Label(this);
    mxn_->setObjectName(QStringLiteral("mxn"));
    mxn_->setHorizontalAlignment(Qt::AlignHCenter);
    place(mxn_, 405, 7965, 1410, 465);
    mxn_->hide();

    // Yellow figures and dots are listed ahead of the shadows. A shadow lies only 45 units to the
    // right of its figure, so in the opposite order it would cover most of the yellow.
    std::vector<QWidget*> bandOrder = {mn_[0], mn_[1], mn_[2], mn_[3], dk_};
    bandOrder.insert(bandOrder.end(), yellowDots.begin(), yellowDots.end());
    bandOrder.insert(bandOrder.end(), {dkalt_, mnalt_[3], mnalt_[2], mnalt_[1], mnalt_[0]});
    bandOrder.insert(bandOrder.end(), shadowDots.begin(), shadowDots.end());
    stackTopToBottom(bandOrder);
    stackTopToBottom({band, mxn_, isim_, title});

    timer1_ = new Timer(timers(), kDelayMs, band);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    connect(timer1_, &Timer::tick, this, &Bitis::delayTick);
}

// Replaces the whole ScoreFiles object, so files handed over earlier through setScoreFiles are
// dropped; the last call before the record wins.
void Bitis::setUserFolder(const QString& folder) {
    if (outcome_.has_value()) {
        return; // the game is recorded already; the best list reads where it went
    }
    scoreFiles_.emplace(ScoreFiles::forProgram(systemScoreSetup(), game().programFolder(), folder));
}

void Bitis::setScoreFiles(ScoreFiles files) {
    if (outcome_.has_value()) {
        return;
    }
    scoreFiles_.emplace(std::move(files));
}

void Bitis::loadStep() {
    timer1_->start();

    const auto* giris = game().screen<Giris>(QStringLiteral("giris"));
    classText_ = giris != nullptr ? giris->selectedClass() : QString();
    // The cleaned name is put on the label, and delayTick records the label's text, so screen and
    // record agree. "Ali,Can" is shown and recorded as "Ali;Can". Without a `giris` screen the
    // name and the class are empty.
    isim_->setText(recordableName(giris != nullptr ? giris->kullanici()->text() : QString()));

    const auto* sure = game().screen<Sure>(QStringLiteral("sure"));
    // Takes a pointer to one of Sure's label getters and returns that label's text, or "0" when
    // there is no `sure` screen, so the sum below still works on digits.
    auto stopwatch = [sure](Label* (Sure::*digit)() const) {
        return sure != nullptr ? (sure->*digit)()->text() : QStringLiteral("0");
    };
    // The stopwatch's hn5 holds the minutes, while hn1 to hn4 run from tens of seconds down to
    // hundredths, the order kDigitWeights expects.
    dk_->setText(stopwatch(&Sure::hn5));
    mn_[0]->setText(stopwatch(&Sure::hn1));
    mn_[1]->setText(stopwatch(&Sure::hn2));
    mn_[2]->setText(stopwatch(&Sure::hn3));
    mn_[3]->setText(stopwatch(&Sure::hn4));

    dkalt_->setText(dk_->text());
    for (int i = 0; i < 4; ++i) {
        mnalt_[i]->setText(mn_[i]->text());
    }

    // Summed from the labels, so the Score is exactly the time on screen. Minutes "1" and digits
    // 2, 3, 4, 5 give 6000 + 2000 + 300 + 40 + 5 = 8345. A text that is not a number counts as 0.
    score_ = dk_->text().toLongLong() * kHundredthsPerMinute;
    for (int i = 0; i < 4; ++i) {
        score_ += mn_[i]->text().toLongLong() * kDigitWeights[i];
    }
    // The hidden label carries the Score as text; the best list compares it with each record to
    // find the player's own row.
    mxn_->setText(QString::number(score_));
}

void Bitis::delayTick() {
    ++ticks_;
    // Tests for equality, so ticks after the fourth do nothing and the game is recorded once.
    if (ticks_ != kRecordAtTick) {
        return;
    }
    // The record must come before the best list opens: that screen reads the score files and
    // outcome_ while it loads. Setting outcome_ also locks setUserFolder and setScoreFiles.
    outcome_ = scoreFiles_->record_game(isim_->text(), score_, classText_);
    game().open(QStringLiteral("eniyiler"));
}

} // namespace tik
