// Controls: plain-text labels, drawn images, frames, shapes, buttons, drop-down lists; mouse
// events kept where they land.
#include "app/controls.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QVariant>
#include <vector>

namespace tik {

namespace {
const char* const kTagProperty = "Tag";
}

QString tagOf(const QObject* control) {
    // A control that was never tagged has no such property, and the invalid QVariant turns into an
    // empty string.
    return control->property(kTagProperty).toString();
}

void setTag(QObject* control, const QString& tag) {
    control->setProperty(kTagProperty, tag);
}

QString arrayName(const QString& name, int index) {
    // For example, the name "Box" with index 3 gives "Box(3)".
    return QStringLiteral("%1(%2)").arg(name).arg(index);
}

Label::Label(QWidget* parent, const QString& text) : QLabel(parent) {
    // Plain text keeps QLabel from reading a text such as "<b>" as markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignTop | Qt::AlignLeft);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setAutoFillBackground(false);
    setText(text);
}

void Label::setHorizontalAlignment(Qt::Alignment horizontal) {
    setAlignment(Qt::AlignTop | horizontal);
}

void Label::setTextColour(const QColor& colour) {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, colour);
    setPalette(pal);
}

void Label::setBackgroundColour(const QColor& colour) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour);
    setPalette(pal);
    // The constructor turned the fill off, so without this line the new palette colour would not
    // be painted.
    setAutoFillBackground(true);
}

// QLabel::setText is not virtual: a call through a QLabel pointer skips the fitting, so one-line
// labels must get their text through Label.
void Label::setText(const QString& text) {
    QLabel::setText(text);
    fit();
}

void Label::setDesignFont(const QFont& font) {
    designFont_ = font;
    setFont(font);
    fit();
}

void Label::fitOnOneLine() {
    if (!oneLine_) {
        // Only the first call takes the current font as the design font. A later call would
        // otherwise take an already shrunk font for the design and the label could not grow back.
        oneLine_ = true;
        designFont_ = font();
        setWordWrap(false);
    }
    fit();
}

void Label::fit() {
    if (!oneLine_) {
        return;
    }
    // Each fit starts again from the design font, so a shorter text or a wider label gets its size
    // back. With room for 100 pixels, a text 110 wide at 20 px, 104 at 19 and 98 at 18 ends at 18.
    // A font set in points reports a pixel size of -1, so the loop leaves it as it is: fonts to be
    // shrunk must be set in pixels.
    QFont f = designFont_;
    const int room = contentsRect().width();
    while (f.pixelSize() > 1 && QFontMetrics(f).horizontalAdvance(text()) > room) {
        f.setPixelSize(f.pixelSize() - 1);
    }
    if (f != font()) {
        setFont(f);
    }
}

void Label::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void Label::mousePressEvent(QMouseEvent* event) {
    // Accepting the press keeps it from the parent and makes Qt send the matching release here,
    // even when the pointer has left the label. That is why the release handler tests the position
    // before it counts a click.
    event->accept();
    emit pressed(event->button());
}

void Label::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

void Label::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    // Qt sends press, release, double-click, release, so a listener hears pressed, clicked,
    // doubleClicked, clicked: the second press is not reported as pressed, unlike in Image.
    emit doubleClicked();
}

Image::Image(QWidget* parent, const Picture& picture) : QWidget(parent), picture_(picture) {}

void Image::setPicture(const Picture& picture) {
    if (picture == picture_) {
        return;
    }
    picture_ = picture;
    // Size and pixel ratio may be unchanged, so paintEvent could not tell that the cached pixmap
    // shows the old picture. Emptying it forces a new render.
    cache_ = QPixmap();
    update();
}

void Image::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) {
        return;
    }
    const qreal dpr = devicePixelRatioF();
    // Sizes are compared in device-independent pixels: a pixmap of 200 by 100 at ratio 2 counts as
    // 100 by 50. The ratio therefore needs its own test, or a move to a screen of another scale
    // would keep the old pixmap.
    if (cache_.isNull() || cache_.deviceIndependentSize().toSize() != size() ||
        !qFuzzyCompare(cache_.devicePixelRatio(), dpr)) {
        cache_ = picture_.render(size(), dpr);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, cache_);
}

void Image::mousePressEvent(QMouseEvent* event) {
    event->accept();
    emit pressed(event->button());
}

void Image::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

void Image::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    // The second press of a double-click arrives as this event instead of a press, so pressed is
    // emitted here too and quick clicking loses none.
    emit pressed(event->button());
    emit doubleClicked();
}

Frame::Frame(QWidget* parent, const QColor& background) : QWidget(parent) {
    setBackgroundColour(background);
}

void Frame::setBackgroundColour(const QColor& colour) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour);
    setPalette(pal);
    setAutoFillBackground(true);
}

QColor Frame::backgroundColour() const {
    return palette().color(QPalette::Window);
}

void Frame::mousePressEvent(QMouseEvent* event) {
    // An accepted event stops at the frame, so a click on its empty area does not reach the widget
    // it stands in.
    event->accept();
}

void Frame::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void Frame::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    emit doubleClicked();
}

Shape::Shape(QWidget* parent, Kind kind, const QColor& colour, int lineWidthPx)
    : QWidget(parent), kind_(kind), colour_(colour), lineWidth_(lineWidthPx) {
    // Mouse events go to whatever lies beneath, so a shape drawn over a control does not block it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::setLineWidth(int px) {
    lineWidth_ = px;
    update();
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (kind_ == Kind::FilledOval) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour_);
        painter.drawEllipse(rect());
        return;
    }
    QPen pen(colour_, lineWidth_);
    // Qt's default join is bevelled, which would cut the corners of a thick outline.
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the rectangle's edge, so the edge moves in by half the line's width.
    // In a shape 100 wide, a line of 2 runs from 1 to 99 and covers 0 to 100. Odd widths hold the
    // right and bottom edges back one more: a line of 1 runs from 0.5 to 98.5.
    const qreal inset = lineWidth_ / 2.0;
    painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset - 1 + (lineWidth_ % 2 ? 0 : 1),
                                             -inset - 1 + (lineWidth_ % 2 ? 0 : 1)));
}

Button::Button(QWidget* parent, const QString& caption) : QPushButton(caption, parent) {
    // In a dialog, push buttons are auto-default unless told otherwise, and Enter could then press
    // one.
    setAutoDefault(false);
    setDefault(false);
}

void Button::setFaceColour(const QColor& colour) {
    QPalette pal = palette();
    pal.setColor(QPalette::Button, colour);
    setPalette(pal);
}

void Button::mouseDoubleClickEvent(QMouseEvent* event) {
    // A quick second click is a second press of the button, not the background's double-click.
    QPushButton::mouseDoubleClickEvent(event);
    // The base class ignores buttons other than the left one, and without this line such a
    // double-click would go on to the parent.
    event->accept();
}

void IconButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // With text and icon removed, the style draws only the button's face. Both are then painted by
    // hand, one under the other.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    const QRect content = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const QSize iconPx = iconSize();
    // Icon and caption move together by one pixel while the button is held down.
    const int shift = isDown() ? 1 : 0;
    const QPoint iconAt(content.left() + (content.width() - iconPx.width()) / 2 + shift,
                        content.top() + shift);
    painter.drawPixmap(iconAt, icon().pixmap(iconPx, devicePixelRatioF(),
                                             isEnabled() ? QIcon::Normal : QIcon::Disabled));
    // The caption gets what is left below the icon: with content from y 4 and an icon 32 high, it
    // starts at 36. An icon as high as the content leaves it no room.
    const QRect captionRect(content.left() + shift, iconAt.y() + iconPx.height(), content.width(),
                            content.bottom() - iconAt.y() - iconPx.height());
    painter.drawItemText(captionRect, Qt::AlignHCenter | Qt::AlignTop, palette(), isEnabled(),
                         text(), QPalette::ButtonText);
}

DropList::DropList(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
}

void DropList::setColours(const QColor& background, const QColor& text) {
    QPalette pal = palette();
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window}) {
        pal.setColor(role, background);
    }
    for (const QPalette::ColorRole role :
         {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) {
        pal.setColor(role, text);
    }
    setPalette(pal);
    // The pop-up is a window of its own, which takes no colours from the list: it is given them,
    // and the style's menu of entries draws its rows in them.
    view()->window()->setPalette(pal);
    view()->setPalette(pal);
}

// The style is asked only for the places of arrow and text and for small primitives, not for its
// whole combo box, so the colours of setColours() hold whatever the style would draw.
void DropList::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QPalette& pal = palette();
    painter.fillRect(rect(), pal.color(QPalette::Base));
    painter.setPen(pal.color(QPalette::Dark));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel beyond the rectangle's size, so a list 100 wide needs
    // 99 here to keep its right edge in column 99.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrow);

    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    painter.drawItemText(field, Qt::AlignLeft | Qt::AlignVCenter, pal, isEnabled(), currentText(),
                         QPalette::Text);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = field;
        focus.backgroundColor = pal.color(QPalette::Base);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void stackTopToBottom(const std::vector<QWidget*>& widgets) {
    // raise() puts a widget above all its siblings, so the last one raised ends on top. For A, B,
    // C the calls go C, B, A and leave A topmost. Widgets of different parents do not affect each
    // other, and the pointers must not be null.
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
        (*it)->raise();
    }
}

} // namespace tik
