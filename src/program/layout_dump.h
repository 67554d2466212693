// Layout dump: every control's place on the stage, read from the screens' own tables.
#pragma once

#include <QSize>
#include <QStringList>

namespace tik {

// One line per layer and per control of each screen, in the chain's order, each control in its
// table's order (hidden ones too): "screen objectName x y width height", the rectangle in pixels
// on a stage of `stage` size. The first line of a screen is the layer itself.
QStringList layoutLines(QSize stage);

} // namespace tik
