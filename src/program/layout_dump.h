// Layout dump: every control's place on the stage, read from the screens' own tables.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QStringList>

namespace tik {

// One line per layer and per control of each screen, in the chain's order, each control in its
// table's order (hidden ones too): "screen objectName x y width height", the rectangle in pixels
// on a stage of `stage` size. The first line of a screen is the layer itself.
QStringList layoutLines(QSize stage);

// The same places as one JSON document, with what a test on a real screen reads off them:
// - "stage": [width, height]; "edges": the stage's four outermost rows and columns as
//   rectangles [x, y, width, height] (top, bottom, left, right);
// - "colours": colours drawn outside the tables: "tileEllipse" (a number tile's ellipse),
//   "rowBlink" (the best list's own row, every other tick), "buttonFace" (the style's button
//   face, which a control without a colour of its own shows);
// - "screens", in the game table's order (the chain, then the stopwatch), each with "name",
//   "place" ("chain" or "stopwatch"), "watch" ("none", "above" or "above-and-stops"),
//   "background" (#RRGGBB), "rect", "free" (a point no control of the screen covers, nor the
//   stopwatch's layer for a screen of the chain, as far as possible from every control; null
//   when none lies 3 pixels clear), "edges" (the stretches of the stage's outermost rows and
//   columns that no control of the screen touches, nor the stopwatch's layer where it shows
//   above the screen), and "controls" in table order: "name", "kind", "rect", "colour" and
//   "background" when the table gives them, "free" (a point of the control's own background,
//   clear of the controls drawn on it; null when none lies 3 pixels clear), and for a number
//   tile "ellipse" (a point of its ellipse left of its digit);
// - "tasks", the timed tasks in the game table's order, each with "screen", "kind"
//   ("click-order", "double-click-order", "digit-sort" or "colour-drag"), "message" (the label
//   that says the task is done) and what a player does on it: "hits" (the tiles in the order
//   they are hit), "digits" (each digit's "name", the value it starts at, "start", and the one
//   its place wants, "goal"), "drops" (each chip with the frame that takes it, [chip, frame]).
// An outline covers only its edges.
QByteArray layoutJson(QSize stage);

} // namespace tik
