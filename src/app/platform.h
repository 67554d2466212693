// Platform choice at start-up: which Qt platform to run on, or why the game cannot start.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <cstdio>

namespace tik {

struct PlatformChoice {
    bool canStart = true;
    QByteArray platform;   // empty: Qt's own choice
    QByteArray sessionBus; // empty: leave the session bus address as it is
    QString problem;       // one line for the user when the game cannot start
};

// The game is one full-screen window and needs no window positions, so it runs natively on
// Wayland (and through XWayland only where the Wayland platform plugin is missing) unless the
// user chose a Qt platform. Without any display there is nothing to show the game on.
//
// The game uses no D-Bus service. Where no session bus is running, Qt would have one started
// (dbus-launch --autolaunch) and wait seconds for it before the window appears: the session bus
// is then switched off for this process instead.
PlatformChoice choosePlatform(const QProcessEnvironment& env);

// Puts the choice into this process's environment; call it before the QApplication is created.
void applyPlatformChoice(const PlatformChoice& choice);

// On Windows the game is a windowed program, which has no console of its own: the teacher's list,
// the help and the version are written to the console it was started from (in UTF-8), unless its
// output already goes somewhere. Elsewhere it does nothing.
void useStartingConsole();

// Whether the stream goes to a terminal (a console on Windows).
bool isTerminal(std::FILE* stream);

} // namespace tik
