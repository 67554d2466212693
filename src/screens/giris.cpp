// Entry screen `giris`: controls as designed, the name check, and the first exit.
#include "screens/giris.h"

#include "app/chain.h"
#include "app/controls.h"
#include "app/keyboard_room.h"
#include "app/shell.h"
#include "storage/class_setting.h"
#include "storage/code_page.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QValidator>

namespace tik {

const QString Giris::kEmptyNameText = QStringLiteral("Adınızı yazmayı unuttunuz...");
const QString Giris::kEmptyNameTitle = QStringLiteral("Bilgi girmeyi unuttunuz");
// Shown under the same box title as the empty-name message.
const QString Giris::kNoClassText = QStringLiteral("Lütfen sınıfını seç.");

namespace {

const QColor kBackground(0xC0, 0xC0, 0xFF);
const QString kInstruction = QStringLiteral(
    "Farenin tuşlarını kullanarak sizden istenilenleri yapın. Süreye karşı yarışıyorsunuz "
    "unutmayın. En kısa sürede yapanlar en iyiler sayfasına adını yazdıracaklardır. Hadi daha "
    "ne duruyosun, senden daha hızlısı yok bunu şimdi ispatlamanın tam zamanı. Adını yaz ve "
    "Tamam butonuna bas. Başarılar.");
const QString kCredit = QStringLiteral("Tıkmaraton 1.0");
const QString kTitle = QStringLiteral("Tıkmaraton");
const QString kArial = QStringLiteral("Arial");
const QString kSansSerif = QStringLiteral("MS Sans Serif");

// A character that ends a line or a cell where a text was copied from: tab, line feed, vertical
// tab, form feed, carriage return, NEL, the line and paragraph separators.
bool isBreak(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x85 || cp == 0x2028 || cp == 0x2029;
}

// The name box's rule for every change, typed, pasted or given by an input method: no control
// character (nor half of a surrogate pair) enters it. A run of breaks between two words (a pasted
// "Ayşe<TAB>Yılmaz", a line end) becomes one space, one at either end of the text none, and any
// other control character is left out. Past `maxUnits` UTF-16 units, the end of what the change
// brought is cut, before the whole character (a surrogate pair, a letter and its combining marks)
// that would not fit.
class NameValidator final : public QValidator {
public:
    NameValidator(qsizetype maxUnits, QObject* parent) : QValidator(parent), max_(maxUnits) {}

    State validate(QString& input, int& pos) const override {
        qsizetype cursor = pos;
        QString text = withoutControls(input, cursor);
        if (text.size() > max_) {
            cursor = cutToFit(text);
        }
        input = text;
        pos = int(cursor);
        accepted_ = text;
        return Acceptable;
    }

private:
    // `text` without its control characters and lone surrogates; `cursor` moved with it.
    static QString withoutControls(const QString& text, qsizetype& cursor) {
        QString out;
        out.reserve(text.size());
        qsizetype movedCursor = -1;
        bool broken = false; // breaks left out since the last character kept
        for (qsizetype i = 0; i < text.size();) {
            if (movedCursor < 0 && i >= cursor) {
                movedCursor = out.size();
            }
            const QChar c = text[i];
            qsizetype length = 1;
            char32_t cp = c.unicode();
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                cp = QChar::surrogateToUcs4(c, text[i + 1]);
                length = 2;
            } else if (c.isSurrogate()) {
                ++i;
                continue;
            }
            if (isControlCharacter(cp)) {
                broken = broken || isBreak(cp);
                i += length;
                continue;
            }
            if (broken && !out.isEmpty() && !out.back().isSpace() && !c.isSpace()) {
                out.append(QLatin1Char(' '));
            }
            broken = false;
            out.append(QStringView(text).sliced(i, length));
            i += length;
        }
        cursor = movedCursor < 0 ? out.size() : movedCursor;
        return out;
    }

    // Cuts the end of what this change brought to `text` (the part it does not share with the
    // text accepted before, at its start or at its end) so that it fits; returns where that part
    // now ends.
    qsizetype cutToFit(QString& text) const {
        const qsizetype shared = std::min(text.size(), accepted_.size());
        qsizetype head = 0;
        while (head < shared && text[head] == accepted_[head]) {
            ++head;
        }
        if (head > 0 && text[head - 1].isHighSurrogate()) {
            --head;
        }
        qsizetype tail = 0;
        while (tail < shared - head &&
               text[text.size() - 1 - tail] == accepted_[accepted_.size() - 1 - tail]) {
            ++tail;
        }
        if (tail > 0 && text[text.size() - tail].isLowSurrogate()) {
            --tail;
        }
        const qsizetype end = text.size() - tail;
        qsizetype cut = std::max(head, end - (text.size() - max_));
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
        characters.setPosition(cut);
        if (!characters.isAtBoundary()) {
            cut = std::max(head, characters.toPreviousBoundary());
        }
        text.remove(cut, end - cut);
        if (text.size() > max_) {
            // Too long before this change already: its end goes.
            QTextBoundaryFinder whole(QTextBoundaryFinder::Grapheme, text);
            whole.setPosition(max_);
            text.truncate(whole.isAtBoundary() ? max_ : whole.toPreviousBoundary());
            cut = std::min(cut, text.size());
        }
        return cut;
    }

    qsizetype max_;
    mutable QString accepted_; // the text of the last answer: what a change starts from
};

// Top to bottom within each container.
ControlTable controls() {
    const QColor heading(0x00, 0x00, 0xC0);
    const DesignFont smallBold{kSansSerif, 12, true};
    const DesignFont buttonFont{kArial, 14.25};
    const DesignFont title{kArial, 36, true};
    const auto centre = Qt::AlignHCenter;
    // Frame1 is listed first and so covers the lower edge of the title labels, which reach down to
    // 2175 while the frame starts at 1710. Label2 and Label5 carry the same title 45 twips apart,
    // yellow above red, which gives the title its shadow; text or font changes must go to both.
    // Controls with Frame1 as parent are placed relative to it. The class list and its heading
    // Label8 start hidden.
    return {
        {.kind = ControlKind::Frame,
         .name = "Frame1",
         .twips = {900, 1710, 11085, 5145},
         .background = kBackground},
        {.kind = ControlKind::Label,
         .name = "Label4",
         .twips = {10440, 8505, 1545, 420},
         .text = kCredit,
         .font = {kSansSerif, 8.25},
         .colour = QColor(0x80, 0x00, 0x00),
         .align = centre},
        {.kind = ControlKind::Label,
         .name = "Label3",
         .twips = {2115, 7020, 8025, 1815},
         .text = kInstruction,
         .font = buttonFont,
         .align = centre},
        {.kind = ControlKind::Label,
         .name = "Label2",
         .twips = {360, 720, 11940, 1455},
         .text = kTitle,
         .font = title,
         .colour = QColor(0xFF, 0xFF, 0x00),
         .align = centre},
        {.kind = ControlKind::Label,
         .name = "Label5",
         .twips = {405, 675, 11940, 1455},
         .text = kTitle,
         .font = title,
         .colour = QColor(0xFF, 0x00, 0x00),
         .align = centre},

        {.kind = ControlKind::TextBox,
         .name = "kullanici",
         .twips = {3420, 2385, 3210, 510},
         .parent = "Frame1",
         .font = {kArial, 15.75},
         .align = Qt::AlignCenter},
        {.kind = ControlKind::List,
         .name = "sinifim",
         .twips = {7020, 2385, 1500, 480},
         .parent = "Frame1",
         .font = {kArial, 15.75, true},
         .background = QColor(0xFF, 0xC0, 0xFF),
         .hidden = true},
        {.kind = ControlKind::Button,
         .name = "tamam",
         .twips = {4275, 3285, 1365, 510},
         .parent = "Frame1",
         .text = "Tamam",
         .font = buttonFont,
         .background = QColor(0x80, 0x80, 0xFF)},
        {.kind = ControlKind::Button,
         .name = "cikis",
         .twips = {4275, 3960, 1365, 510},
         .parent = "Frame1",
         .text = "Çıkış",
         .font = buttonFont,
         .background = QColor(0x80, 0xFF, 0x80)},
        {.kind = ControlKind::Label,
         .name = "Label6",
         .twips = {270, 90, 10590, 690},
         .parent = "Frame1",
         .text = "Adını yaz ve Tamam butonuna bas.",
         .font = {kSansSerif, 24},
         .colour = QColor(0xC0, 0x00, 0x00),
         .align = centre},
        {.kind = ControlKind::Label,
         .name = "Label1",
         .twips = {3510, 1485, 3075, 510},
         .parent = "Frame1",
         .text = "Kullanıcının;",
         .font = smallBold,
         .colour = heading,
         .align = centre},
        {.kind = ControlKind::Label,
         .name = "Label7",
         .twips = {3465, 2025, 3075, 510},
         .parent = "Frame1",
         .text = "Adı Soyadı",
         .font = smallBold,
         .colour = heading,
         .align = centre},
        {.kind = ControlKind::Label,
         .name = "Label8",
         .twips = {6210, 2025, 3075, 510},
         .parent = "Frame1",
         .text = "Sınıfı",
         .font = smallBold,
         .colour = heading,
         .align = centre,
         .hidden = true},
    };
}

} // namespace

Giris::Giris(Shell& shell, Chain& chain, const QString& name, QStringList classes)
    : Screen(shell, name, kBackground), shell_(shell), chain_(chain), classes_(std::move(classes)) {
    setKeyboard(Keyboard::Taken);
    build(controls());
    kullanici_ = control<QLineEdit>(QStringLiteral("kullanici"));
    kullanici_->setValidator(new NameValidator(kNameLength, kullanici_));
    sinifim_ = control<QComboBox>(QStringLiteral("sinifim"));
    // With classes off the list keeps its design's entries, hidden.
    sinifim_->addItems(classesOn() ? classes_ : designClasses());
    sinifim_->setCurrentIndex(-1);
    auto* tamam = control<Button>(QStringLiteral("tamam"));
    auto* cikis = control<Button>(QStringLiteral("cikis"));

    if (classesOn()) {
        control<QWidget>(QStringLiteral("Label8"))->show();
        sinifim_->show();
        setTabOrder(kullanici_, sinifim_);
        setTabOrder(sinifim_, tamam);
    } else {
        setTabOrder(kullanici_, tamam);
    }
    setTabOrder(tamam, cikis);
    kullanici_->setFocus();
    keptClearOfKeyboard_ = {kullanici_, tamam, sinifim_, cikis};
    followKeyboard(this, keptClearOfKeyboard_);

    connect(tamam, &Button::clicked, this, &Giris::tamamPressed);
    connect(cikis, &Button::clicked, this, [this] { shell_.endProgram(); });
}

void Giris::makeRoomForKeyboard(QRect keyboard) {
    tik::makeRoomForKeyboard(this, keptClearOfKeyboard_, keyboard);
}

bool Giris::classesOn() const {
    return !classes_.isEmpty();
}

// Index -1 means that nothing is selected and gives an empty text, which tamamPressed() takes as a
// missing choice.
QString Giris::selectedClass() const {
    const int index = sinifim_->currentIndex();
    return index < 0 ? QString() : sinifim_->itemText(index);
}

void Giris::tamamPressed() {
    if (kullanici_->text().isEmpty()) {
        shell_.showMessage(this, kEmptyNameText, kEmptyNameTitle);
        return;
    }
    if (classesOn() && selectedClass().isEmpty()) {
        shell_.showMessage(this, kNoClassText, kEmptyNameTitle);
        return;
    }
    chain_.model().start(kullanici_->text(), selectedClass(), chain_.inputInstant());
    chain_.next(this);
}

} // namespace tik
