// Entry screen `giris`: controls as designed, the name check, and the first exit.
#include "tasks/giris.h"

#include "app/controls.h"
#include "app/game.h"
#include "assets/pictures.h"

#include <QComboBox>
#include <QLineEdit>

namespace tik {

// Builds the entry screen by hand, widget by widget, and decides whether the game may start. The
// constructor fills a central frame with the name field, the buttons and a hidden class list, puts
// the title, instructions and credit around it, and then fixes stacking, tab order and signals.
// Pressing "Tamam" leads to tamamPressed, which either complains about an empty name or opens the
// first task; "Çıkış" ends the program.
const QString Giris::kEmptyNameText = QStringLiteral("Adınızı yazmayı unuttunuz...");
const QString Giris::kEmptyNameTitle = QStringLiteral("Bilgi girmeyi unuttunuz");

namespace {

const QColor kBackground(0xC0, 0xC0, 0xFF);
const QString kInstruction = QStringLiteral(
    "Farenin tuşlarını kullanarak sizden istenilenleri yapın. Süreye karşı yarışıyorsunuz "
    "unutmayın. En kısa sürede yapanlar en iyiler sayfasına adını yazdıracaklardır. Hadi daha "
    "ne duruyosun, senden daha hızlısı yok bunu şimdi ispatlamanın tam zamanı. Adını yaz ve "
    "Tamam butonuna bas. Başarılar.");
const QString kCredit = QStringLiteral("Tıkmaraton 1.0");
const char* const kClasses[] = {"5A", "5B", "5C", "6A", "6B", "6C", "7A",
                                "7B", "7C", "7D", "8A", "8B", "8C", "8D"};

} // namespace

Giris::Giris(Game& game) : Screen(game, QStringLiteral("giris"), kBackground) {
    setWindowTitle(QStringLiteral("Form1"));
    setWindowIcon(programIcon());
    const Geometry& g = design();

    auto* frame = new Frame(this, kBackground);
    frame->setObjectName(QStringLiteral("Frame1"));
    place(frame, 900, 1710, 11085, 5145);

    // Creates, styles and places one label. The parent matters, since a child widget is positioned
    // within its parent. An invalid colour, as Label3 passes, leaves the label's own text colour
    // in place.
    auto label = [&](QWidget* parent, const char* name, const QString& text, const QColor& colour,
                     const QFont& font, int l, int t, int w, int h) {
        auto* result = new Label(parent, text);
        result->setObjectName(QString::fromLatin1(name));
        result->setFont(font);
        if (colour.isValid()) {
            result->setTextColour(colour);
        }
        result->setHorizontalAlignment(Qt::AlignHCenter);
        place(result, l, t, w, h);
        return result;
    };
    const QColor heading(0x00, 0x00, 0xC0);
    const QFont smallBold = g.font(QStringLiteral("MS Sans Serif"), 12, true);
    Label* label6 = label(frame, "Label6", QStringLiteral("Adını yaz ve Tamam butonuna bas."),
                          QColor(0xC0, 0x00, 0x00), g.font(QStringLiteral("MS Sans Serif"), 24),
                          270, 90, 10590, 690);
    Label* label1 = label(frame, "Label1", QStringLiteral("Kullanıcının;"), heading, smallBold,
                          3510, 1485, 3075, 510);
    Label* label7 = label(frame, "Label7", QStringLiteral("Adı Soyadı"), heading, smallBold, 3465,
                          2025, 3075, 510);
    Label* label8 =
        label(frame, "Label8", QStringLiteral("Sınıfı"), heading, smallBold, 6210, 2025, 3075, 510);
    // Hidden explicitly, so it stays hidden when the window is shown; the same holds for the class
    // list it captions.
    label8->hide();

    kullanici_ = new QLineEdit(frame);
    kullanici_->setObjectName(QStringLiteral("kullanici"));
    kullanici_->setFont(g.font(QStringLiteral("Arial"), 15.75));
    kullanici_->setAlignment(Qt::AlignCenter);
    kullanici_->setMaxLength(32767);
    place(kullanici_, 3420, 2385, 3210, 510);

    sinifim_ = new QComboBox(frame);
    sinifim_->setObjectName(QStringLiteral("sinifim"));
    sinifim_->setEditable(false);
    sinifim_->setFont(g.font(QStringLiteral("Arial"), 15.75, true));
    for (const char* entry : kClasses) {
        sinifim_->addItem(QString::fromLatin1(entry));
    }
    // Must follow the loop: a QComboBox selects its first entry when items are added to an empty
    // list, so without this line selectedClass would return "5A".
    sinifim_->setCurrentIndex(-1);
    {
        // The widget's palette can't be edited in place, so a copy is changed and set back.
        QPalette pal = sinifim_->palette();
        pal.setColor(QPalette::Base, QColor(0xFF, 0xC0, 0xFF));
        pal.setColor(QPalette::Button, QColor(0xFF, 0xC0, 0xFF));
        pal.setColor(QPalette::Text, Qt::black);
        pal.setColor(QPalette::ButtonText, Qt::black);
        sinifim_->setPalette(pal);
    }
    place(sinifim_, 7020, 2385, 1500, 480);
    sinifim_->hide();

    const QFont buttonFont = g.font(QStringLiteral("Arial"), 14.25);
    auto* tamam = new Button(frame, QStringLiteral("Tamam"));
    tamam->setObjectName(QStringLiteral("tamam"));
    tamam->setFont(buttonFont);
    tamam->setFaceColour(QColor(0x80, 0x80, 0xFF));
    place(tamam, 4275, 3285, 1365, 510);
    auto* cikis = new Button(frame, QStringLiteral("Çıkış"));
    cikis->setObjectName(QStringLiteral("cikis"));
    cikis->setFont(buttonFont);
    cikis->setFaceColour(QColor(0x80, 0xFF, 0x80));
    place(cikis, 4275, 3960, 1365, 510);

    const QFont title = g.font(QStringLiteral("Arial"), 36, true);
    // The title is drawn twice. The yellow copy lies above the red one, which sits 45 further
    // right (405 against 360) and 45 higher (675 against 720) and so shows as an edge.
    Label* label2 = label(this, "Label2", QStringLiteral("Tıkmaraton"), QColor(0xFF, 0xFF, 0x00),
                          title, 360, 720, 11940, 1455);
    Label* label5 = label(this, "Label5", QStringLiteral("Tıkmaraton"), QColor(0xFF, 0x00, 0x00),
                          title, 405, 675, 11940, 1455);
    Label* label3 = label(this, "Label3", kInstruction, QColor(),
                          g.font(QStringLiteral("Arial"), 14.25), 2115, 7020, 8025, 1815);
    QFont creditFont = g.font(QStringLiteral("MS Sans Serif"), 8.25);
    Label* label4 = label(this, "Label4", kCredit, QColor(0x80, 0x00, 0x00), creditFont, 10440,
                          8505, 1545, 420);

    // Two calls, because stacking order exists only among children of the same parent: first those
    // of the frame, then those of the screen.
    stackTopToBottom({kullanici_, sinifim_, tamam, cikis, label6, label1, label7, label8});
    stackTopToBottom({frame, label4, label3, label2, label5});

    // Each pair starts with the widget that ended the one before; Qt needs the pairs in this order
    // to form one chain from name to "Tamam" to "Çıkış".
    setTabOrder(kullanici_, tamam);
    setTabOrder(tamam, cikis);
    kullanici_->setFocus();

    connect(tamam, &Button::clicked, this, &Giris::tamamPressed);
    // The "this->" is needed: inside the constructor a plain "game" names the parameter, which
    // hides the member function.
    connect(cikis, &Button::clicked, this, [this] { this->game().endProgram(); });
}

// With nothing selected the index is -1 and the result is a null string, for which isEmpty() is
// also true.
QString Giris::selectedClass() const {
    const int index = sinifim_->currentIndex();
    return index < 0 ? QString() : sinifim_->itemText(index);
}

// Nothing is stored here: the name stays in the field, where kullanici() gives access to it. The
// text is not trimmed, so a single space counts as a name.
void Giris::tamamPressed() {
    if (kullanici_->text().isEmpty()) {
        game().showMessage(this, kEmptyNameText, kEmptyNameTitle);
        // Returning leaves the screen open, so the player can type a name and press again.
        return;
    }
    game().open(QStringLiteral("tek"));
}

} // namespace tik
