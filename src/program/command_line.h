// The command line: the game with no arguments, the teacher's list (--list, --list --csv, by
// class with --class), the games' history (--history, filtered, as a table or the CSV), the check
// of where the games go (--check), the teacher's report (--report), --help and --version.
#pragma once

#include "program/report_command.h"
#include "program/teacher_lists.h"
#include "storage/history_format.h"
#include "storage/score_places.h"
#include "storage/startup_settings.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace tik {

struct CommandLine {
    enum class Action { Play, List, Check, Help, Version, Wrong, History, Report };
    Action action = Action::Play;
    bool csv = false; // with List: comma-separated values instead of aligned text; with History:
                      // the history's own CSV
    QString problem;  // with Wrong: the one line that says what is wrong
    // With List (its class only), History and Report: what the games are narrowed to.
    HistoryFilter filter{};
    // With Report: the file the page goes to; empty: the cache folder, and the page is opened.
    QString reportFile{};
};

// The arguments after the program's name. Every argument but the known options is wrong; so is
// --csv without --list or --history, --class without --list, --history or --report, --since,
// --until and --name without --history or --report, an option given twice with a value, a date
// that is not YYYY-MM-DD, and two of --list, --history, --report and --check. A value follows its
// option (--class 5A) or stands after "=" (--class=5A). --report takes the page's file as the
// argument after it, when that is no option (--report sayfa.html), or after "=".
CommandLine parseCommandLine(const QStringList& arguments);

// The program's version ("1.0.0").
QString programVersion();

// What --check prints: the setting file and what was read from it (or why it cannot be used),
// the classes it turns on (and what of them it ignored), the colour help, the keys of the file
// that are none of the setting's (`unknownKeys`, shown), each place in order with whether it can
// take a game now, and last the place the next game goes to. Lines end in LF.
QString checkText(const QString& settingFile, const LabSetting& setting,
                  const ClassSetting& classes, const std::vector<PlaceProbe>& places,
                  const ColourHelpSetting& colourHelp = {}, const QStringList& unknownKeys = {});

QString helpText();
QString versionText();

// Carries out every action but Play: the list from the score files (a class's from the history),
// the history, the check of the start-up settings and of the places (ScoreFiles::probe()), help
// or version on `out`;
// the report (runReport(), for today, opened with `open`); the problem of a wrong command line on
// `err`. Returns the exit status: 0, 2 when wrong, 1 when the report could not be written or
// opened. `terminal`: `out` is a terminal (see historyCsv()).
int runCommand(const CommandLine& command, const StartupSettings& settings,
               const ScoreFiles& scoreFiles, QTextStream& out, QTextStream& err,
               bool terminal = false, const PageOpener& open = {});

} // namespace tik
