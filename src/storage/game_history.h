// A finished game's line of the history, from the run: who played where, when, and how each task
// went.
#pragma once

#include "storage/history_format.h"

#include <QDateTime>
#include <QString>

namespace tik {

struct Run;

// Where and by what a game was played, the same for every game of the program's run.
struct HistoryOrigin {
    QString account;  // the login account
    QString computer; // the computer's name
    QString version;  // the program's version
};

// The login account: the password database's name for the real user id (the user name on
// Windows); empty when there is none.
QString loginAccount();
// This account on this computer, with the program's version.
HistoryOrigin thisComputer(const QString& version);

// The record of a run whose stopwatch stopped, played (recorded) at `playedAt`, cut to the
// second. The task times split the Score at the instants the tasks were finished, as the
// stopwatch counts (⌊(finished − started) / 10 ms⌋), the last task taking the rest, so they add
// up to the Score exactly. A time and a wrong-move count per task of `tasks`, in their order:
// the run's wrong moves, or for a task whose wrong moves are extra presses (the digits), the
// presses beyond the fewest that could have completed it. A control character in the name, the
// class, the account or the computer's name becomes a space (oneLineText), so no record is ever
// split, however the text reached the run.
HistoryRecord historyRecordOf(const Run& run, const QDateTime& playedAt,
                              const HistoryOrigin& origin, TaskList tasks = gameTasks());

} // namespace tik
