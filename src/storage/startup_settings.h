// The start-up settings: everything the program reads once at start-up, first thing, in one
// place: where the games go (the lab folder of the system setting, the per-PC score files, whether
// the program is the installed one), the classes offered, the colour help, and what the setting
// file held that no one knows. `main` asks readStartupSettings() and hands each part to who needs
// it: the places to the score book, the classes and the colour help to the game, all of it to
// `--check`.
#pragma once

#include "storage/score_setup.h"

#include <QString>
#include <QStringList>

namespace tik {

struct StartupSettings {
    ScoreSetup games;               // where the games go: the lab's setting, the per-PC files
    ClassSetting classes{};         // the setting's classes; none when it is off
    ColourHelpSetting colourHelp{}; // the setting's colour help; off by default
    QStringList unknownKeys;        // the setting's keys no one knows, shown
    QString settingFile;            // the setting file read, for --check; empty: the system's
};

// First thing in main, before anything else runs: when the program is the installed one (its
// file, as the system names it, lies in an installed program folder), opens the per-PC score
// files (created when missing), then gives up the group the program was started with, for good
// (aborts when it cannot); then reads the system setting (settingSource(), readSystemSetting()),
// and when the setting file cannot be used says why, once, on standard error and in the system
// log, as it does when its classes or its colour help ignored something or it holds keys no one
// knows. On Windows the program in Program Files is the installed one, with
// %ProgramData%\Tikmaraton as its per-PC folder and its setting there (see kWindowsSettingName).
StartupSettings readStartupSettings();

} // namespace tik
