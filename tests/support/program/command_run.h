// Test helper: the program's command line carried out on a folder's score files, with what it
// printed and its exit status.
#pragma once

#include "program/command_line.h"
#include "storage/score_places.h"

#include <QString>
#include <QStringList>

namespace tik {

struct CommandRun {
    int status;
    QString out;
    QString err;
};

struct CommandRunWith {
    bool terminal = false;             // standard output is a terminal
    PageOpener open = {};              // opens the report's page; none: the program's own
    ScoreFiles::JobStarter start = {}; // runs the folders' jobs; none: the program's workers
};

// Runs `arguments` as the program would, its places the program folder `folder` and its "user"
// folder.
CommandRun runCommandIn(const QStringList& arguments, const QString& folder,
                        const CommandRunWith& with = {});

} // namespace tik
