// The command line: the game with no arguments, the teacher's list (--list, --list --csv), the
// check of where the games go (--check), --help and --version.
#pragma once

#include "results/score_places.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace tik {

struct CommandLine {
    enum class Action { Play, List, Check, Help, Version, Wrong };
    Action action = Action::Play;
    bool csv = false; // with List: comma-separated values instead of aligned text
    QString problem;  // with Wrong: the one line that says what is wrong
};

// The arguments after the program's name. Every argument but the known options is wrong; so is
// --csv without --list, and --list with --check.
CommandLine parseCommandLine(const QStringList& arguments);

// The best list in its ranked order, as aligned text lines ("Sıra", "Ad", "Süre" and one line a
// record), each ending in LF; the time as the stopwatch's digits show it (`TimeDigits::text`).
QString listText(const ScoreList& records);

// The same list as CSV (RFC 4180): a header line, then rank, name and time; every line ends in
// CR LF; a field with a comma, a double quote, a line break or a space at either end is quoted,
// its double quotes doubled.
QString listCsv(const ScoreList& records);

// Either of the two, written line by line to `out` (the list is never held whole as text).
void writeList(QTextStream& out, ScoreList records, bool csv);

// What --check prints: the setting file and what was read from it (or why it cannot be used),
// the classes it turns on (and what of them it ignored), each place in order with whether it
// can take a game now, and last the place the next game goes to. Lines end in LF.
QString checkText(const QString& settingFile, const LabSetting& setting,
                  const ClassSetting& classes, const std::vector<PlaceProbe>& places);

QString helpText();
QString versionText();

// Carries out every action but Play: the list from the score files, the check of their places
// (ScoreFiles::probe()), help or version on `out`;
// the problem of a wrong command line on `err`. Returns the exit status: 0, or 2 when wrong.
int runCommand(const CommandLine& command, const ScoreFiles& scoreFiles, QTextStream& out,
               QTextStream& err);

} // namespace tik
