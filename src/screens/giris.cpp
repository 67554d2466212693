// Entry screen `giris`: controls as designed, the name check, and the first exit.
#include "screens/giris.h"

#include "app/chain.h"
#include "app/controls.h"
#include "app/keyboard_room.h"
#include "app/shell.h"
#include "results/class_setting.h"

#include <QComboBox>
#include <QLineEdit>

namespace tik {

const QString Giris::kEmptyNameText = QStringLiteral("Adınızı yazmayı unuttunuz...");
const QString Giris::kEmptyNameTitle = QStringLiteral("Bilgi girmeyi unuttunuz");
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

// Top to bottom within each container.
ControlTable controls() {
    const QColor heading(0x00, 0x00, 0xC0);
    const DesignFont smallBold{kSansSerif, 12, true};
    const DesignFont buttonFont{kArial, 14.25};
    const DesignFont title{kArial, 36, true};
    const auto centre = Qt::AlignHCenter;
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
    kullanici_->setMaxLength(kNameLength);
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
    chain_.run().startedAt = chain_.inputInstant();
    chain_.run().name = kullanici_->text();
    chain_.run().classText = selectedClass();
    chain_.next(this);
}

} // namespace tik
