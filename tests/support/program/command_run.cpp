/*
 * Runs a command line against the score files of one folder, catching its output and errors in
 * strings that are returned with the exit status.
 */
#include "command_run.h"

#include <QDir>
#include <QTextStream>

namespace tik {

CommandRun runCommandIn(const QStringList& arguments, const QString& folder,
                        const CommandRunWith& with) {
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    ScoreFiles files =
        ScoreFiles::forProgram({}, folder, QDir(folder).filePath(QStringLiteral("user")));
    // An empty starter is not passed on, so the files keep the one they have.
    if (with.start) {
        files.setJobStarter(with.start);
    }
    const int status = runCommand(parseCommandLine(arguments), {}, files, outStream, errStream,
                                  with.terminal, with.open);
    return CommandRun{status, out, err};
}

} // namespace tik
