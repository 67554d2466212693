// Best list `eniyiler`: reads and ranks the score file, pages by ten, blinks the own row, ends the
// program.
#include "screens/eniyiler.h"

#include "app/chain.h"
#include "app/controls.h"
#include "app/shell.h"
#include "assets/pictures.h"
#include "storage/ranking.h"
#include "storage/score_book.h"
#include "screens/show_time.h"
#include "timing/timer_service.h"

namespace tik {

// The notice label is built with this text but hidden; loadStep replaces the text before it shows
// the label.
const QString Eniyiler::kNotSavedText =
    QStringLiteral("Sonuç kaydedilemedi: skor dosyasına yazılamıyor.");
const QString Eniyiler::kNotConfirmedText =
    QStringLiteral("Sonucun kaydı doğrulanamadı: skor dosyası zamanında yanıt vermedi.");
const QString Eniyiler::kOnlyThisAccountText =
    QStringLiteral("Bu oyun yalnızca bu hesapta saklandı.");
const QString Eniyiler::kNotInLabListText =
    QStringLiteral("Ortak listeye yazılamadı: bu oyun bu bilgisayarda saklandı.");
const QString Eniyiler::kSettingUnusableText =
    QStringLiteral("Ortak liste ayarı kullanılamadı: bu oyun bu bilgisayarda saklandı.");
const QString Eniyiler::kTitle = QStringLiteral("En iyiler sayfası");

namespace {

// blinkTick changes the colour at each tick, so a full turn of yellow and green takes 800 ms.
constexpr int kBlinkMs = 400;
constexpr int kRowTop = 1440;
// A row is 690 high, which leaves a gap of 30 to the next. The tenth starts at 1440 + 9 x 720 =
// 7920 and ends at 8610, just inside the outline's lower edge at 360 + 8340 = 8700. A taller pitch
// or another row would break out of it.
constexpr int kRowPitch = 720;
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

QString rowName(const char* name, int row) {
    return arrayName(QString::fromLatin1(name), row);
}

// Top to bottom within each container.
ControlTable controls() {
    const DesignFont rowFont{QStringLiteral("Arial"), 24};
    const DesignFont digitFont{QStringLiteral("MS Sans Serif"), 24};
    ControlTable table = {
        {.kind = ControlKind::Label,
         .name = "kayitUyari",
         .twips = {90, 1440, 1980, 3000},
         .text = Eniyiler::kNotSavedText,
         .font = {QStringLiteral("Arial"), 12, true},
         .colour = kNoticeColour,
         .align = Qt::AlignHCenter,
         .hidden = true},
        {.kind = ControlKind::IconButton,
         .name = "cikis",
         .twips = {11025, 180, 825, 870},
         .text = "Çıkış",
         .font = {QStringLiteral("MS Sans Serif"), 13.5},
         .background = kBackground,
         .picture = Picture::ofIcon(IconId::Exit),
         .iconTwips = kIconTwips},
        {.kind = ControlKind::Button,
         .name = "ust",
         .twips = {10845, 7110, 645, 735},
         .background = kBackground,
         .hidden = true,
         .picture = Picture::ofIcon(IconId::UpArrow),
         .iconTwips = kIconTwips},
        {.kind = ControlKind::Button,
         .name = "alt",
         .twips = {10845, 7965, 645, 735},
         .background = kBackground,
         .picture = Picture::ofIcon(IconId::DownArrow),
         .iconTwips = kIconTwips},
    };
    for (int i = 0; i < Eniyiler::kRows; ++i) {
        table.push_back({.kind = ControlKind::Frame,
                         .name = rowName("hs", i),
                         .twips = {2205, kRowTop + kRowPitch * i, 8070, 690},
                         .background = kRowColour});
    }
    table.push_back({.kind = ControlKind::Outline,
                     .name = "Shape1",
                     .twips = {2160, 360, 8160, 8340},
                     .colour = kOutlineColour,
                     .lineTwips = kOutlineTwips});
    table.push_back({.kind = ControlKind::Label,
                     .name = "Label1",
                     .twips = {2205, 405, 8070, 1005},
                     .text = Eniyiler::kTitle,
                     .font = {QStringLiteral("Arial"), 36},
                     .background = kTitleBackground,
                     .align = Qt::AlignHCenter});
    for (int i = 0; i < Eniyiler::kRows; ++i) {
        const QString frame = rowName("hs", i);
        // The label's place is relative to its row's frame, so the same numbers serve all ten
        // rows. It captures the frame's name and the row by reference and must not outlive this
        // turn of the loop.
        auto label = [&](const char* name, const QString& text, bool digit, Qt::Alignment align,
                         QRect twips) {
            return ControlSpec{.kind = ControlKind::Label,
                               .name = rowName(name, i),
                               .twips = twips,
                               .parent = frame,
                               .text = text,
                               .font = digit ? digitFont : rowFont,
                               .colour = digit ? kDigitColour : QColor(),
                               .align = align};
        };
        ControlSpec name = label("Label2", kDash, false, Qt::AlignHCenter, {1665, 90, 3345, 645});
        name.oneLine = true;
        // These run from right to left across the row. Read from the left the time is hn5, colon,
        // hn1 hn2, colon, hn3 hn4: the minutes have the last number but the first place.
        table.insert(
            table.end(),
            {
                label("hn4", kZero, true, Qt::AlignHCenter, {7440, 135, 390, 495}),
                label("hn3", kZero, true, Qt::AlignHCenter, {7065, 135, 390, 495}),
                label("Label4", QStringLiteral(":"), true, Qt::AlignHCenter, {6960, 90, 90, 495}),
                label("hn2", kZero, true, Qt::AlignHCenter, {6540, 135, 390, 495}),
                label("hn1", kZero, true, Qt::AlignHCenter, {6165, 135, 390, 495}),
                label("Label3", QStringLiteral(":"), true, Qt::AlignHCenter, {6075, 90, 90, 495}),
                label("hn5", kZero, true, Qt::AlignRight, {5535, 135, 480, 495}),
                name,
                label("sno", QString::number(i + 1), false, Qt::AlignHCenter, {360, 90, 600, 645}),
            });
    }
    return table;
}

} // namespace

QColor Eniyiler::blinkColour() {
    return kBlinkColour;
}

Eniyiler::Eniyiler(Shell& shell, Chain& chain, const QString& name, ScoreBook& book)
    : Screen(shell, name, kBackground), shell_(shell), chain_(chain), book_(book) {
    build(controls());
    // All these arrays share one index, the row from 0, while records and markRow_ count from 1.
    // Code that crosses between them subtracts one.
    for (int i = 0; i < kRows; ++i) {
        hs_[i] = control<Frame>(rowName("hs", i));
        sno_[i] = control<Label>(rowName("sno", i));
        name_[i] = control<Label>(rowName("Label2", i));
        hn1_[i] = control<Label>(rowName("hn1", i));
        hn2_[i] = control<Label>(rowName("hn2", i));
        hn3_[i] = control<Label>(rowName("hn3", i));
        hn4_[i] = control<Label>(rowName("hn4", i));
        hn5_[i] = control<Label>(rowName("hn5", i));
    }
    alt_ = control<Button>(QStringLiteral("alt"));
    ust_ = control<Button>(QStringLiteral("ust"));
    cikis_ = control<Button>(QStringLiteral("cikis"));
    kayitUyari_ = control<Label>(QStringLiteral("kayitUyari"));

    // The timer is only made here. It starts when a page is filled and the own record is found on
    // it.
    timer1_ = new Timer(timers(), kBlinkMs, this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    connect(timer1_, &Timer::tick, this, &Eniyiler::blinkTick);

    connect(alt_, &Button::clicked, this, &Eniyiler::pageDown);
    connect(ust_, &Button::clicked, this, &Eniyiler::pageUp);
    connect(cikis_, &Button::clicked, this, [this] { shell_.endProgram(); });
}

// The first page is filled here and later ones by yazmaca. The list has to be ranked and counted
// before the arrows and rows are set, since both depend on count_.
void Eniyiler::loadStep() {
    markRow_.reset();

    const ScoreBook& book = book_;
    const QString& classText = chain_.run().classText;
    if (!classText.isEmpty()) {
        // A class may be as wide as ten characters: the title shrinks rather than wraps.
        auto* title = control<Label>(QStringLiteral("Label1"));
        title->fitOnOneLine();
        title->setText(titleOfClass(classText));
    }
    ScoreList read = gameList(book);
    // Without a recorded outcome there is nothing to report and the label stays hidden, as built.
    // With one, an empty notice hides it as well: the game was saved where it belongs.
    if (book.outcome().has_value()) {
        const QString notice = noticeText(*book.outcome(), book.setting());
        kayitUyari_->setText(notice);
        kayitUyari_->setVisible(!notice.isEmpty());
    }
    // The list is handed over to the ranking, so `read` must not be used after this line. From
    // here on record k sits at index k - 1 and paging works on records_ alone.
    records_ = rankRecords(std::move(read));
    count_ = int(records_.size());

    // Exactly ten records still make a single page; the eleventh brings the down arrow.
    if (count_ > kRows) {
        last_ = kRows;
        alt_->show();
    } else {
        // Nothing lies beyond the first page: no way down.
        last_ = count_;
        alt_->hide();
    }
    // With fewer than ten records the remaining rows keep what the control table gave them: rank
    // number, dash and zeros. With none the loop does not run.
    for (int k = 1; k <= last_; ++k) {
        // On the first page the record's number and the row's number are the same, so k serves as
        // both.
        ownRowTest(k, k);
        if (markRow_.has_value()) {
            timer1_->start();
        }
        name_[k - 1]->setText(records_.name(std::size_t(k - 1)));
        timeDecode(records_.score(std::size_t(k - 1)), k - 1);
    }
}

QString Eniyiler::titleOfClass(const QString& classText) {
    return kTitle + QStringLiteral(" — ") + classText;
}

ScoreList Eniyiler::gameList(const ScoreBook& book) const {
    return book.bestList(chain_.run().name, chain_.run().time, chain_.run().classText);
}

QString Eniyiler::noticeText(ScoreFiles::Outcome outcome, const LabSetting& setting) {
    if (outcome == ScoreFiles::Outcome::NotSaved) {
        return kNotSavedText; // kept nowhere: no other notice would be true
    }
    if (outcome == ScoreFiles::Outcome::NotConfirmed) {
        return kNotConfirmedText; // written perhaps, but not known to be: neither saved nor not
    }
    // This comes before the switch, so an unusable setting outranks where the game was kept: even
    // a plain Saved gives a notice then. SavedInFallback with a usable setting goes on to the
    // switch and gets kNotInLabListText.
    if (!setting.problem.isEmpty()) {
        return kSettingUnusableText;
    }
    switch (outcome) {
    case ScoreFiles::Outcome::Saved:
        return QString();
    case ScoreFiles::Outcome::SavedInFallback:
        return kNotInLabListText;
    case ScoreFiles::Outcome::SavedInUserFolder:
        return kOnlyThisAccountText;
    // Both have already returned above. They are named, and there is no default, so that a
    // compiler that checks switches can point at an outcome added later.
    case ScoreFiles::Outcome::NotSaved:
    case ScoreFiles::Outcome::NotConfirmed:
        break;
    }
    return kNotSavedText;
}

// `record` counts through the whole list from 1, `row` through the page from 1. The test can set
// the mark but does not clear it, so whoever fills a page must first have reset markRow_.
void Eniyiler::ownRowTest(int record, int row) {
    if (!book_.hasGame()) {
        return; // no game of this run to mark
    }
    const auto k = std::size_t(record - 1);
    // The own game is recognised by its values, as no identity is compared: same time and same
    // name in recordable form. If the pupil has two equal games on a page, say in rows 3 and 4,
    // the later one overwrites the mark and row 4 blinks.
    if (records_.score(k) == chain_.run().time &&
        records_.name(k) == recordableName(chain_.run().name)) {
        markRow_ = row;
    }
}

void Eniyiler::timeDecode(qint64 score, int row) {
    showTime(TimeDigits::fromHundredths(score), rowDigits(row));
}

// The order is the one showTime expects, minutes first; swapping two labels would show a wrong
// time without any error.
DigitLabels Eniyiler::rowDigits(int row) const {
    return {hn5_[row], hn1_[row], hn2_[row], hn3_[row], hn4_[row]};
}

// Leaves page_, last_ and the arrows to the callers. It is needed before each refill because
// yazmaca writes only the rows that have a record; the others would keep the previous page's
// games.
void Eniyiler::temizle() {
    timer1_->stop();
    for (int i = 0; i < kRows; ++i) {
        showTime(TimeDigits{}, rowDigits(i));
        name_[i]->clear();
        sno_[i]->setText(kDash);
        // A frame caught yellow by the page change must not stay yellow on the next page.
        hs_[i]->setBackgroundColour(kRowColour);
    }
    markRow_.reset();
}

void Eniyiler::yazmaca() {
    // With 23 records, page_ 1 ends at 20 and takes records 11 to 20. Page_ 2 would end at 30, so
    // last_ becomes 23, the down arrow goes, and records 21 to 23 fill rows 1 to 3.
    const int pageEnd = page_ * kRows + kRows;
    if (count_ > pageEnd) {
        last_ = pageEnd;
    } else {
        last_ = count_;
        alt_->hide();
    }
    for (int i = page_ * kRows + 1; i <= last_; ++i) {
        // The row on this page: record 21 on page_ 2 gives 21 - 20 = 1.
        const int n = i - page_ * kRows;
        sno_[n - 1]->setText(QString::number(i));
        ownRowTest(i, n);
        // Set anew at each row. Once a row is marked the mark stays for the rest of the loop, so
        // after the last row the timer runs exactly when the own record is on this page.
        timer1_->setEnabled(markRow_.has_value());
        name_[n - 1]->setText(records_.name(std::size_t(i - 1)));
        timeDecode(records_.score(std::size_t(i - 1)), n - 1);
    }
}

// There is no check for a last page here; hiding the down arrow there is what keeps page_ within
// the list. The page number must change before yazmaca, which works out its records from it.
void Eniyiler::pageDown() {
    temizle();
    ++page_;
    ust_->show();
    yazmaca();
}

void Eniyiler::pageUp() {
    temizle();
    --page_;
    // Hiding the up arrow on the first page keeps page_ from going below 0, which would give
    // yazmaca record numbers below 1.
    if (page_ == 0) {
        ust_->hide();
        alt_->show();
    }
    yazmaca();
}

void Eniyiler::blinkTick() {
    // The count goes on across pages and is not reset, so the first colour after a page change
    // depends on whether the count is odd or even.
    ++ticks_;
    if (!markRow_.has_value()) {
        return;
    }
    // Odd ticks paint the marked row yellow, even ones return it to green. The mark counts from 1
    // and the frames from 0.
    hs_[*markRow_ - 1]->setBackgroundColour(ticks_ % 2 == 1 ? kBlinkColour : kRowColour);
}

} // namespace tik
