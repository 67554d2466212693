// Control tables: each screen's controls declared as data, built and placed by one builder.
#pragma once

#include "assets/pictures.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <vector>

namespace tik {

enum class ControlKind {
    Label,
    Image,
    Frame,
    Outline,    // a rectangle outline; takes no mouse input
    Oval,       // a filled oval; takes no mouse input
    Button,     // caption beside its icon, if any
    IconButton, // caption under its icon
    TextBox,
    List,
};

// A font of the design: family, size in points, weight. No family: the toolkit's own font.
struct DesignFont {
    QString family{};
    double points = 0;
    bool bold = false;
};

// One control of a screen. Rectangles are in twips from the top-left corner of the screen, or of
// the frame named as parent.
struct ControlSpec {
    ControlKind kind = ControlKind::Label;
    QString name{};
    QRect twips{};
    QString parent{};    // the frame it stands in; empty: the screen
    QString text{};      // a label's text, a button's caption
    DesignFont font{};   // labels, buttons, text boxes, lists
    QColor colour{};     // labels: text; shapes: line or fill; invalid: the default
    QColor background{}; // labels: opaque; frames, buttons, lists: face; invalid: the default
    Qt::Alignment align = Qt::AlignLeft;
    bool hidden = false;
    bool oneLine = false; // labels: shrunk until the text fits on one line
    Picture picture{};    // images; a button's icon
    int iconTwips = 0;    // buttons: the icon's side
    int lineTwips = 0;    // outlines: the line's width; 0: one pixel
};

// A screen's controls, listed top to bottom within each container: the first stands topmost.
using ControlTable = std::vector<ControlSpec>;

// What is wrong with a table, in one line naming the control, or empty when nothing is: a parent
// that names no frame listed before the control (a control without its frame would become a
// window of its own), an icon side on a control that is no button, a line width on a control that
// is no outline. A screen refuses to build from a table that has a problem.
QString controlTableProblem(const ControlTable& table);

} // namespace tik
