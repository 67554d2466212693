// Result screen `bitis`: shows the pupil's name and the run's Score, records the game from the run,
// opens the best list.
#include "screens/bitis.h"

#include "app/chain.h"
#include "app/controls.h"
#include "app/shell.h"
#include "screens/show_time.h"
#include "storage/score_book.h"
#include "timing/timer_service.h"

namespace tik {

namespace {

constexpr int kDelayMs = 1000;
// With a tick each kDelayMs, the fourth comes 4 x 1000 ms, about four seconds, after loadStep
// starts the timer; until then the result is on show and delayTick has written nothing.
constexpr int kRecordAtTick = 4;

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
// Twips within the band. The digits of a pair stand 1395 apart, 15 less than kDigitWidth, so their
// boxes overlap slightly. The second digit ends at 5490 + 1410 = 6900, before the colon at 7290,
// which ends at 7620, before the third digit at 8010. Moving one figure means checking its
// neighbours.
constexpr int kDigitLefts[4] = {4095, 5490, 8010, 9405};
constexpr int kDotWidth = 330;
constexpr int kDotHeight = 375;
constexpr int kDotTops[2] = {1035, 1800};
constexpr int kFirstColonLeft = 3375;
constexpr int kSecondColonLeft = 7290;
constexpr double kDigitPoints = 120;

// Top to bottom within each container.
ControlTable controls() {
    auto label = [](const QString& name, const QString& parent, const QString& text,
                    const QColor& colour, double points, Qt::Alignment align, QRect twips) {
        return ControlSpec{.kind = ControlKind::Label,
                           .name = name,
                           .twips = twips,
                           .parent = parent,
                           .text = text,
                           .font = {kArial, points},
                           .colour = colour,
                           .align = align};
    };
    const QString band = QStringLiteral("Frame1");
    const char* const digitNames[4] = {"mn1", "mn2", "mn3", "mn4"};
    const char* const designDigits[4] = {"1", "0", "1", "0"};
    const QString designMinutes = QStringLiteral("11");
    // One recipe makes a figure and its shadow, so both share size, font and top. The shadow's
    // name is the figure's with "alt" added, and the constructor builds the same names to look the
    // labels up: change both together.
    auto digit = [&](int i, bool shadow) {
        const QString name = QString::fromLatin1(digitNames[i]);
        return label(
            shadow ? name + QStringLiteral("alt") : name, band,
            QString::fromLatin1(designDigits[i]), shadow ? kShadow : kYellow, kDigitPoints,
            Qt::AlignHCenter,
            {kDigitLefts[i] + (shadow ? kShadowOffset : 0), kDigitTop, kDigitWidth, kDigitHeight});
    };
    auto minutes = [&](bool shadow) {
        return label(
            shadow ? QStringLiteral("dkalt") : QStringLiteral("dk"), band, designMinutes,
            shadow ? kShadow : kYellow, kDigitPoints, Qt::AlignRight,
            {kMinutesLeft + (shadow ? kShadowOffset : 0), kDigitTop, kMinutesWidth, kDigitHeight});
    };
    // The colon dots: Shape1(0), (1) first colon, (3), (2) second colon; (4)..(7) their shadows.
    auto dot = [&](int index, int left, int top, const QColor& colour) {
        return ControlSpec{.kind = ControlKind::Oval,
                           .name = arrayName(QStringLiteral("Shape1"), index),
                           .twips = {left, top, kDotWidth, kDotHeight},
                           .parent = band,
                           .colour = colour};
    };
    ControlSpec name = label(QStringLiteral("isim"), QString(), QStringLiteral("1234567890123456"),
                             kNameColour, 65.25, Qt::AlignHCenter, {0, 405, 11985, 1635});
    name.oneLine = true;
    // The order of this list is the stacking order. The yellow figures and dots stand before their
    // black shadows, so each covers its own; a shadow moved ahead of its figure would black out
    // most of it.
    return {
        {.kind = ControlKind::Frame,
         .name = band,
         .twips = {0, 4455, 11985, 3480},
         .background = kBackground},
        {.kind = ControlKind::Label,
         .name = "mxn",
         .twips = {405, 7965, 1410, 465},
         .align = Qt::AlignHCenter,
         .hidden = true},
        name,
        label(QStringLiteral("Label1"), QString(), QStringLiteral("Toplam Süre"), kTitleColour,
              80.25, Qt::AlignHCenter, {0, 2385, 11985, 1770}),
        digit(0, false),
        digit(1, false),
        digit(2, false),
        digit(3, false),
        minutes(false),
        dot(0, kFirstColonLeft, kDotTops[0], kYellow),
        dot(1, kFirstColonLeft, kDotTops[1], kYellow),
        dot(3, kSecondColonLeft, kDotTops[0], kYellow),
        dot(2, kSecondColonLeft, kDotTops[1], kYellow),
        minutes(true),
        digit(3, true),
        digit(2, true),
        digit(1, true),
        digit(0, true),
        dot(4, kFirstColonLeft + kShadowOffset, kDotTops[0], kShadow),
        dot(5, kFirstColonLeft + kShadowOffset, kDotTops[1], kShadow),
        dot(7, kSecondColonLeft + kShadowOffset, kDotTops[0], kShadow),
        dot(6, kSecondColonLeft + kShadowOffset, kDotTops[1], kShadow),
    };
}

} // namespace

Bitis::Bitis(Shell& shell, Chain& chain, const QString& name, ScoreBook& book)
    : Screen(shell, name, kBackground), shell_(shell), chain_(chain), book_(book) {
    // The book hears of the new game before this screen can record anything: gameRecorded follows
    // from delayTick, seconds later.
    book_.beginGame();
    build(controls());
    isim_ = control<Label>(QStringLiteral("isim"));
    dk_ = control<Label>(QStringLiteral("dk"));
    dkalt_ = control<Label>(QStringLiteral("dkalt"));
    const char* const digitNames[4] = {"mn1", "mn2", "mn3", "mn4"};
    // Index i means the same digit in both arrays, yellow in mn_ and shadow in mnalt_; loadStep
    // relies on this when it hands the two sets to showTime.
    for (int i = 0; i < 4; ++i) {
        const QString name = QString::fromLatin1(digitNames[i]);
        mn_[i] = control<Label>(name);
        mnalt_[i] = control<Label>(name + QStringLiteral("alt"));
    }
    mxn_ = control<Label>(QStringLiteral("mxn"));

    timer1_ = new Timer(timers(), kDelayMs, control<QWidget>(QStringLiteral("Frame1")));
    timer1_->setObjectName(QStringLiteral("Timer1"));
    connect(timer1_, &Timer::tick, this, &Bitis::delayTick);
}

void Bitis::loadStep() {
    timer1_->start();

    const Run& run = chain_.run();
    // The name is shown in the form the best list compares with when it looks for the pupil's own
    // row, not as it stands in the run.
    isim_->setText(recordableName(run.name));

    // The time is split once and shown twice, so figure and shadow cannot differ. Both label sets
    // go in the same order: minutes, then the four digits from left to right.
    const TimeDigits time = TimeDigits::fromHundredths(run.time);
    showTime(time, {dk_, mn_[0], mn_[1], mn_[2], mn_[3]});
    showTime(time, {dkalt_, mnalt_[0], mnalt_[1], mnalt_[2], mnalt_[3]});
    // The hidden label keeps the undivided time in hundredths, the same number that score()
    // returns.
    mxn_->setText(QString::number(run.time));
}

qint64 Bitis::score() const {
    return chain_.run().time;
}

void Bitis::delayTick() {
    ++ticks_;
    // The test is for equality because the timer is not stopped here: ticks 1 to 3 are too early,
    // and a fifth tick, which may come while the files are still being written, must not record
    // the game a second time.
    if (ticks_ != kRecordAtTick) {
        return;
    }
    // The files may lie on a share that is slow or hangs: they are written and read back off
    // this thread, within the score files' own deadlines, and the best list opens after.
    // The history's line is made here, when the game is recorded: its date is now.
    shell_.runInBackground(
        [this,
         record = book_.gameOf(chain_.run(), chain_.tasks())]() mutable -> Shell::Continuation {
            // This part runs in the background, so it works on the captured record alone. The
            // record was made from the run when the lambda was created, before the job started;
            // the book and the chain are left to the continuation.
            GameEnd end = recordGame(record);
            // The files are moved out of the record after recordGame has finished with it, which
            // is why the outer lambda is mutable. The inner one is mutable too, so that its
            // captures can be moved on to the book.
            return [this, files = std::move(record.files), end = std::move(end)]() mutable {
                // The book must have the outcome and the lists before the chain moves on, because
                // the best list asks the book for both as it loads.
                book_.gameRecorded(std::move(files), end.outcome, std::move(end.listed),
                                   std::move(end.classList));
                chain_.next(this);
            };
        });
}

} // namespace tik
