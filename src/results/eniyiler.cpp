// Best list `eniyiler`: reads and ranks the score file, pages by ten, blinks the own row, ends the
// program.
#include "results/eniyiler.h"

#include "app/controls.h"
#include "app/game.h"
#include "app/timer_service.h"
#include "assets/pictures.h"
#include "results/bitis.h"
#include "results/ranking.h"
#include "results/score_setup.h"

#include <QPaintEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace tik {

// Shows the ranked score records page by page and blinks the row of the game just played. loadStep
// takes the records from the score files of `bitis`, or opens the program's own when that screen
// does not exist, ranks them and fills the first page. pageDown and pageUp clear the rows through
// temizle, change page_ and refill through yazmaca. Both ways of filling call ownRowTest, which
// sets markRow_, and timeDecode, which splits a Score into digits. blinkTick colours the row
// markRow_ names, so each page change has to reset it.
const QString Eniyiler::kNotSavedText =
    QStringLiteral("Sonuç kaydedilemedi: skor dosyasına yazılamıyor.");
const QString Eniyiler::kOnlyThisAccountText =
    QStringLiteral("Bu oyun yalnızca bu hesapta saklandı.");
const QString Eniyiler::kNotInLabListText =
    QStringLiteral("Ortak listeye yazılamadı: bu oyun bu bilgisayarda saklandı.");

namespace {

constexpr int kBlinkMs = 400;
constexpr int kRowTop = 1440;
// The frames are 690 high, which leaves 30 between rows. Row index 9 starts at 1440 + 9 x 720 =
// 7920 and ends at 8610, inside the outline that ends at 8700.
constexpr int kRowPitch = 720;
constexpr qint64 kHundredthsPerMinute = 6000;
constexpr int kIconTwips = 480;    // the icons' own 32 pixels at the design scale
constexpr int kOutlineTwips = 120; // the outline's 8 pixels at the design scale

const QColor kBackground(0xFF, 0xC0, 0xFF);
const QColor kTitleBackground(0xC0, 0xC0, 0xFF);
const QColor kOutlineColour(0xFF, 0x00, 0x00);
const QColor kRowColour(0xC0, 0xFF, 0xC0);
const QColor kBlinkColour(0xFF, 0xFF, 0x00);
const QColor kDigitColour(0x00, 0x00, 0xFF);
const QColor kNoticeColour(0xC0, 0x00, 0x00);
const QString kDash = QStringLiteral("-");
const QString kZero = QStringLiteral("0");

// The whole part of a / b: the largest whole number not above the quotient (b > 0).
qint64 wholePart(qint64 a, qint64 b) {
    // C++ division rounds toward zero, so a negative quotient with a remainder is lowered by one:
    // -5 / 6000 gives 0 and becomes -1.
    const qint64 q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

qint64 readNumber(const Label* label) {
    return label->text().toLongLong();
}

// A push button with its caption centred under its icon.
class CaptionUnderIconButton : public Button {
public:
    using Button::Button;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // Text and icon are removed from the option so that the style draws only the button's
        // face; both are painted by hand below.
        option.text.clear();
        option.icon = QIcon();
        painter.drawControl(QStyle::CE_PushButton, option);

        const QRect content = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        const QSize iconPx = iconSize();
        // Icon and caption move one pixel right and down while the button is held, since the style
        // no longer moves them.
        const int shift = isDown() ? 1 : 0;
        const QPoint iconAt(content.left() + (content.width() - iconPx.width()) / 2 + shift,
                            content.top() + shift);
        painter.drawPixmap(iconAt, icon().pixmap(iconPx, devicePixelRatioF(),
                                                 isEnabled() ? QIcon::Normal : QIcon::Disabled));
        // The caption gets what is left of the contents below the icon, at the same shift.
        const QRect captionRect(content.left() + shift, iconAt.y() + iconPx.height(),
                                content.width(), content.bottom() - iconAt.y() - iconPx.height());
        painter.drawItemText(captionRect, Qt::AlignHCenter | Qt::AlignTop, palette(), isEnabled(),
                             text(), QPalette::ButtonText);
    }
};

} // namespace

Eniyiler::Eniyiler(Game& game) : Screen(game, QStringLiteral("eniyiler"), kBackground) {
    setWindowTitle(QStringLiteral("Form1"));
    const Geometry& g = design();

    auto* title = new Label(this, QStringLiteral("En iyiler sayfası"));
    title->setObjectName(QStringLiteral("Label1"));
    title->setFont(g.font(QStringLiteral("Arial"), 36));
    title->setBackgroundColour(kTitleBackground);
    title->setHorizontalAlignment(Qt::AlignHCenter);
    place(title, 2205, 405, 8070, 1005);

    auto* outline =
        new Shape(this, Shape::Kind::RectangleOutline, kOutlineColour, g.px(kOutlineTwips));
    outline->setObjectName(QStringLiteral("Shape1"));
    place(outline, 2160, 360, 8160, 8340);

    const QFont rowFont = g.font(QStringLiteral("Arial"), 24);
    const QFont digitFont = g.font(QStringLiteral("MS Sans Serif"), 24);
    std::vector<QWidget*> stacking;
    for (int i = 0; i < kRows; ++i) {
        auto* frame = new Frame(this, kRowColour);
        frame->setObjectName(arrayName(QStringLiteral("hs"), i));
        place(frame, 2205, kRowTop + kRowPitch * i, 8070, 690);
        hs_[i] = frame;
        stacking.push_back(frame);

        // Builds one label inside the current row's frame; it captures `frame` and `i`, so
        // positions are relative to the row and the object name carries the row's index.
        auto label = [&](const char* name, const QString& text, bool digit, Qt::Alignment align,
                         int left, int top, int width, int height) {
            auto* result = new Label(frame, text);
            result->setObjectName(arrayName(QString::fromLatin1(name), i));
            result->setFont(digit ? digitFont : rowFont);
            if (digit) {
                result->setTextColour(kDigitColour);
            }
            result->setHorizontalAlignment(align);
            place(result, left, top, width, height);
            return result;
        };
        sno_[i] = label("sno", QString::number(i + 1), false, Qt::AlignHCenter, 360, 90, 600, 645);
        name_[i] = label("Label2", kDash, false, Qt::AlignHCenter, 1665, 90, 3345, 645);
        hn5_[i] = label("hn5", kZero, true, Qt::AlignRight, 5535, 135, 480, 495);
        label("Label3", QStringLiteral(":"), true, Qt::AlignHCenter, 6075, 90, 90, 495);
        hn1_[i] = label("hn1", kZero, true, Qt::AlignHCenter, 6165, 135, 390, 495);
        hn2_[i] = label("hn2", kZero, true, Qt::AlignHCenter, 6540, 135, 390, 495);
        label("Label4", QStringLiteral(":"), true, Qt::AlignHCenter, 6960, 90, 90, 495);
        hn3_[i] = label("hn3", kZero, true, Qt::AlignHCenter, 7065, 135, 390, 495);
        hn4_[i] = label("hn4", kZero, true, Qt::AlignHCenter, 7440, 135, 390, 495);
    }
    // Outline and title come after the row frames, which puts them beneath the rows in the
    // stacking.
    stacking.push_back(outline);
    stacking.push_back(title);
    stackTopToBottom(stacking);

    const QSize iconPx(g.px(kIconTwips), g.px(kIconTwips));
    const qreal dpr = devicePixelRatioF();
    auto iconOf = [&](IconId id) { return QIcon(Picture::ofIcon(id).render(iconPx, dpr)); };

    alt_ = new Button(this, QString());
    alt_->setObjectName(QStringLiteral("alt"));
    alt_->setIcon(iconOf(IconId::DownArrow));
    alt_->setIconSize(iconPx);
    alt_->setFaceColour(kBackground);
    place(alt_, 10845, 7965, 645, 735);

    ust_ = new Button(this, QString());
    ust_->setObjectName(QStringLiteral("ust"));
    ust_->setIcon(iconOf(IconId::UpArrow));
    ust_->setIconSize(iconPx);
    ust_->setFaceColour(kBackground);
    place(ust_, 10845, 7110, 645, 735);
    // The list opens on its first page, where nothing lies above; pageDown shows the button.
    ust_->hide();

    cikis_ = new CaptionUnderIconButton(this, QStringLiteral("Çıkış"));
    cikis_->setObjectName(QStringLiteral("cikis"));
    cikis_->setFont(g.font(QStringLiteral("MS Sans Serif"), 13.5));
    cikis_->setIcon(iconOf(IconId::Exit));
    cikis_->setIconSize(iconPx);
    cikis_->setFaceColour(kBackground);
    place(cikis_, 11025, 180, 825, 870);

    // Shown only when the game did not go to the first place of the score files; the list
    // holds it all the same.
    kayitUyari_ = new Label(this, kNotSavedText);
    kayitUyari_->setObjectName(QStringLiteral("kayitUyari"));
    kayitUyari_->setFont(g.font(QStringLiteral("Arial"), 12, true));
    kayitUyari_->setTextColour(kNoticeColour);
    kayitUyari_->setHorizontalAlignment(Qt::AlignHCenter);
    place(kayitUyari_, 90, 1440, 1980, 3000);
    kayitUyari_->hide();

    timer1_ = new Timer(timers(), kBlinkMs, this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    connect(timer1_, &Timer::tick, this, &Eniyiler::blinkTick);

    connect(alt_, &Button::clicked, this, &Eniyiler::pageDown);
    connect(ust_, &Button::clicked, this, &Eniyiler::pageUp);
    // `this->` is needed because plain `game` would name the constructor's parameter.
    connect(cikis_, &Button::clicked, this, [this] { this->game().endProgram(); });
}

void Eniyiler::loadStep() {
    markRow_ = kNoOwnRow;

    std::vector<ScoreRecord> read;
    if (const auto* bitis = game().screen<Bitis>(QStringLiteral("bitis"))) {
        read = bitis->scoreFiles().read_score_file();
        // Without an outcome the screen behaves as if the game had been saved and shows no notice.
        switch (bitis->outcome().value_or(ScoreFiles::Outcome::Saved)) {
        case ScoreFiles::Outcome::Saved:
            break;
        case ScoreFiles::Outcome::SavedInFallback:
            kayitUyari_->setText(kNotInLabListText);
            kayitUyari_->show();
            break;
        case ScoreFiles::Outcome::SavedInUserFolder:
            kayitUyari_->setText(kOnlyThisAccountText);
            kayitUyari_->show();
            break;
        case ScoreFiles::Outcome::NotSaved:
            // The files do not hold this game, so it is added to the list in memory before
            // ranking. The player still sees the own rank, and ownRowTest can find the row.
            read.push_back(ScoreRecord{bitis->isim()->text(), bitis->score()});
            kayitUyari_->setText(kNotSavedText);
            kayitUyari_->show();
            break;
        }
    } else {
        read = ScoreFiles::forProgram(systemScoreSetup(), game().programFolder()).read_score_file();
    }
    records_ = rankRecords(std::move(read));
    count_ = int(records_.size());

    // Exactly kRows records still fit on one page, so the down button appears only from one more
    // on.
    if (count_ > kRows) {
        last_ = kRows;
        alt_->show();
    } else {
        // Nothing lies beyond the first page: no way down.
        last_ = count_;
        alt_->hide();
    }
    // k counts from 1 and serves as record number and row number alike, because on the first page
    // the two are equal; the arrays are indexed with k - 1. Rows after last_ keep the texts set in
    // the constructor.
    for (int k = 1; k <= last_; ++k) {
        ownRowTest(k, k);
        // Must follow ownRowTest, which may just have set markRow_. Any value above kRows counts
        // as no own row, so kNoOwnRow has to lie above it for the timer to stay off.
        if (markRow_ <= kRows) {
            timer1_->start();
        }
        name_[k - 1]->setText(records_[k - 1].name);
        timeDecode(records_[k - 1].score, k - 1);
    }
}

// `record` is the 1-based place in the ranking and must not exceed count_; `row` is the 1-based
// row on the page. A match needs both the name and the Score as text. If two records on one page
// match, the later one is marked, because each match overwrites markRow_.
void Eniyiler::ownRowTest(int record, int row) {
    const auto* bitis = game().screen<Bitis>(QStringLiteral("bitis"));
    if (bitis == nullptr) {
        return;
    }
    const ScoreRecord& r = records_[record - 1];
    if (r.name == bitis->isim()->text() && QString::number(r.score) == bitis->mxn()->text()) {
        markRow_ = row;
    }
}

// The reverse of the sum in Bitis::loadStep; `row` is 0-based here. 8345 gives minutes 1 and
// leaves 2345, then 2 leaves 345, 3 leaves 45, and 4 and 5 remain. Each step reads back the label
// just written, so the order of the lines matters. A Score below zero borrows a minute: -5 gives
// minutes -1 and digits 5, 9, 9, 5.
void Eniyiler::timeDecode(qint64 score, int row) {
    hn5_[row]->setText(QString::number(wholePart(score, kHundredthsPerMinute)));
    qint64 t = score - readNumber(hn5_[row]) * kHundredthsPerMinute;
    hn1_[row]->setText(QString::number(wholePart(t, 1000)));
    t -= readNumber(hn1_[row]) * 1000;
    hn2_[row]->setText(QString::number(wholePart(t, 100)));
    t -= readNumber(hn2_[row]) * 100;
    hn3_[row]->setText(QString::number(wholePart(t, 10)));
    hn4_[row]->setText(QString::number(t - readNumber(hn3_[row]) * 10));
}

void Eniyiler::temizle() {
    // Stopped first, since the next page may not hold the own row; yazmaca turns it on again if it
    // does.
    timer1_->stop();
    for (int i = 0; i < kRows; ++i) {
        for (Label* digit : {hn1_[i], hn2_[i], hn3_[i], hn4_[i], hn5_[i]}) {
            digit->setText(kZero);
        }
        name_[i]->clear();
        // A short last page fills only some rows, and the others keep this dash, the empty name
        // and the zeros.
        sno_[i]->setText(kDash);
        // A frame caught yellow by the page change must not stay yellow on the next page.
        hs_[i]->setBackgroundColour(kRowColour);
    }
    // Forgotten before the refill; otherwise the row number of the old page would blink on the new
    // one.
    markRow_ = kNoOwnRow;
}

void Eniyiler::yazmaca() {
    // With rows of ten and 25 records, page_ 1 ends at 20 and more follow, while page_ 2 would end
    // at 30, so last_ becomes 25 and the way down is hidden. With exactly 20 records page_ 1 is
    // already the last, so no empty page can be reached.
    const int pageEnd = page_ * kRows + kRows;
    if (count_ > pageEnd) {
        last_ = pageEnd;
    } else {
        last_ = count_;
        alt_->hide();
    }
    for (int i = page_ * kRows + 1; i <= last_; ++i) {
        // From the place in the whole ranking to the row on this page: record 21 on page_ 2 is row
        // 1.
        const int n = i - page_ * kRows;
        sno_[n - 1]->setText(QString::number(i));
        ownRowTest(i, n);
        // Once a row is marked the condition holds for the remaining rows too, so later rows do
        // not switch the blinking off again.
        timer1_->setEnabled(markRow_ <= kRows);
        name_[n - 1]->setText(records_[i - 1].name);
        timeDecode(records_[i - 1].score, n - 1);
    }
}

void Eniyiler::pageDown() {
    // Clearing comes before the refill because it wipes every row and the mark. No upper limit is
    // tested here; yazmaca hides the button on the last page instead.
    temizle();
    ++page_;
    ust_->show();
    yazmaca();
}

void Eniyiler::pageUp() {
    temizle();
    --page_;
    if (page_ == 0) {
        // With the button gone on the first page, page_ cannot be clicked below 0.
        ust_->hide();
        alt_->show();
    }
    yazmaca();
}

void Eniyiler::blinkTick() {
    // Counts on even when no row is marked and is not reset by a page change, so the colour a new
    // page starts with depends on the count so far.
    ++ticks_;
    // Keeps the index below within hs_ when no own row is on the page.
    if (markRow_ < 1 || markRow_ > kRows) {
        return;
    }
    // Odd ticks paint the row yellow, even ticks restore its normal colour, so one full blink
    // takes 2 x 400 ms.
    hs_[markRow_ - 1]->setBackgroundColour(ticks_ % 2 == 1 ? kBlinkColour : kRowColour);
}

} // namespace tik
