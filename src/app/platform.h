// Platform choice at start-up: which Qt platform to run on, or why the game cannot start.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

namespace tik {

struct PlatformChoice {
    bool canStart = true;
    QByteArray platform; // empty: Qt's own choice
    QString problem;     // one line for the user when the game cannot start
};

// The stopwatch is placed and kept above its task screen by the program, which a Wayland
// compositor does not allow: in a Wayland session the game runs through XWayland unless the
// user chose a Qt platform. Without any display there is nothing to show the game on.
PlatformChoice choosePlatform(const QProcessEnvironment& env);

} // namespace tik
