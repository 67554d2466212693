// Controls: the toolkit's labels, images, frames, shapes, buttons and drop-down lists with the
// form designer's rules.
#pragma once

#include "assets/pictures.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <vector>

namespace tik {

// The short text every control can keep (a digit, a colour name).
QString tagOf(const QObject* control);
void setTag(QObject* control, const QString& tag);

// objectName of element i of a control array: "name(i)".
QString arrayName(const QString& name, int index);

// A label: plain text only, top-aligned, wrapped at word boundaries; transparent unless given a
// background. Mouse events on a visible label are the label's, never its parent's.
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent, const QString& text = QString());
    void setHorizontalAlignment(Qt::Alignment horizontal);
    void setTextColour(const QColor& colour);
    void setBackgroundColour(const QColor& colour); // opaque from now on
    // Sets the text; a one-line label fits it again from its design font.
    void setText(const QString& text);
    // The font at the design's size for the current scale.
    void setDesignFont(const QFont& font);
    // From now on the text is drawn on one line: when it does not fit the label's width at the
    // design font, the font's pixel size is lowered a pixel at a time until it does. Fitted
    // again at every new text, font or width; never clipped, never wrapped.
    void fitOnOneLine();
    bool isOneLine() const { return oneLine_; }

signals:
    void clicked();
    void doubleClicked();
    void pressed(Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    QFont designFont_;
    bool oneLine_ = false;
};

// An image control: shows its Picture, drawn crisp at the control's size.
class Image : public QWidget {
    Q_OBJECT
public:
    explicit Image(QWidget* parent, const Picture& picture = Picture());
    const Picture& picture() const { return picture_; }
    void setPicture(const Picture& picture);

signals:
    void clicked();
    void doubleClicked();
    // Every button press, also the second press of a quick double press.
    void pressed(Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    Picture picture_;
    QPixmap cache_;
};

// A frame: a borderless container with a background colour; takes the mouse events on it.
class Frame : public QWidget {
    Q_OBJECT
public:
    explicit Frame(QWidget* parent, const QColor& background);
    void setBackgroundColour(const QColor& colour);
    QColor backgroundColour() const;

signals:
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// A shape: a rectangle outline or a filled oval. It takes no events: a click on it is the
// background's.
class Shape : public QWidget {
    Q_OBJECT
public:
    enum class Kind { RectangleOutline, FilledOval };
    Shape(QWidget* parent, Kind kind, const QColor& colour, int lineWidthPx = 1);
    void setLineWidth(int px);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
    QColor colour_;
    int lineWidth_;
};

// A push button that is never a default button: Enter and Escape press nothing.
class Button : public QPushButton {
    Q_OBJECT
public:
    Button(QWidget* parent, const QString& caption);
    void setFaceColour(const QColor& colour);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// A push button with its caption centred under its icon.
class IconButton : public Button {
    Q_OBJECT
public:
    using Button::Button;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A drop-down list that only takes its own entries, drawn flat as the designer's coloured
// controls are: its face one plain colour with a thin frame, the text and the arrow in the text
// colour, and its pop-up (the style's menu of entries) in the same colours, the entry under the
// mouse or the keys marked in the selection colours.
class DropList : public QComboBox {
    Q_OBJECT
public:
    explicit DropList(QWidget* parent);
    void setColours(const QColor& background, const QColor& text);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Stacks sibling widgets top to bottom as listed: the first ends up topmost.
void stackTopToBottom(const std::vector<QWidget*>& widgets);

} // namespace tik
