// A test program that plays no game but records finished ones, as the result screen does: each
// game's run is made into its history record and written through the score files of one folder
// (the program folder of a copy run from a folder of its own). Several of these at once are
// several PCs of a lab appending to one folder.
//
//   tik-history-writer FOLDER [--worker PROGRAM] [--games N --prefix P] [--game NAME CLASS H]...
//   tik-history-writer FOLDER --read
//
// --games N: N games named P-0 … P-(N-1); --game: one game of that name, class and Score (in
// hundredths). --worker: the folder's jobs run in that program's worker processes (the game's
// own `--score-worker`), otherwise on threads. Prints the outcome of each game (0 = saved) and
// exits 0 when every game was saved. --read prints the history as the program reads it back,
// "name<TAB>total<TAB>sum of the task times" a line.
#include "storage/game_history.h"
#include "storage/score_places.h"
#include "storage/score_worker.h"
#include "rules/run.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>

namespace {

struct Played {
    QString name;
    QString classText;
    qint64 hundredths = 0;
};

// A run as the game leaves it: the tasks finished at instants between the start and the stop
// (not on whole hundredths), some wrong moves, the digits sorted with a few presses too many.
tik::Run runOf(const Played& played, int index) {
    tik::Run run;
    run.name = played.name;
    run.classText = played.classText;
    const std::int64_t start = 1000 + index;
    run.startedAt = start;
    run.time = played.hundredths;
    const std::int64_t stop = start + played.hundredths * 10 + 7;
    const int tasks = int(tik::gameTasks().size());
    for (int i = 0; i < tasks; ++i) {
        tik::TaskRun& task = run.taskNamed(tik::taskText(tik::gameTasks()[std::size_t(i)].name));
        task.shownAt = start;
        task.finishedAt = i + 1 < tasks ? start + (stop - start) * (i + 1) / tasks + 3 : stop;
        for (int k = 0; k < (index + i) % 3; ++k) {
            task.wrongMoves.push_back(tik::WrongMove{start + k, k});
        }
    }
    tik::TaskRun& digits = run.taskNamed(QStringLiteral("sagsol"));
    digits.fewestPresses = 32;
    digits.presses = 32 + index % 5;
    return run;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "usage: tik-history-writer FOLDER [options]\n");
        return 2;
    }
    const QString folder = arguments[0];
    tik::ScoreFiles files =
        tik::ScoreFiles::forProgram({}, folder, QDir(folder).filePath(QStringLiteral("kullanici")));
    if (arguments.contains(QStringLiteral("--read"))) {
        QTextStream out(stdout);
        for (const tik::HistoryRecord& record : files.readHistory()) {
            qint64 sum = 0;
            for (const qint64 time : record.taskTimes) {
                sum += time;
            }
            out << record.name << '\t' << record.total << '\t' << sum << '\n';
        }
        return 0;
    }
    std::vector<Played> games;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        if (option == QLatin1String("--worker") && i + 1 < arguments.size()) {
            tik::setWorkerProgram(arguments[++i]);
        } else if (option == QLatin1String("--games") && i + 3 < arguments.size() &&
                   arguments[i + 2] == QLatin1String("--prefix")) {
            const int count = arguments[i + 1].toInt();
            const QString prefix = arguments[i + 3];
            i += 3;
            for (int k = 0; k < count; ++k) {
                games.push_back(Played{QStringLiteral("%1-%2").arg(prefix).arg(k),
                                       QStringLiteral("5A"), 5000 + k * 37});
            }
        } else if (option == QLatin1String("--game") && i + 3 < arguments.size()) {
            games.push_back(
                Played{arguments[i + 1], arguments[i + 2], arguments[i + 3].toLongLong()});
            i += 3;
        } else {
            std::fprintf(stderr, "tik-history-writer: unknown argument %s\n", qPrintable(option));
            return 2;
        }
    }
    // A fresh ScoreFiles a game, as every game of the program makes its own.
    const tik::HistoryOrigin origin = tik::thisComputer(QStringLiteral("test"));
    bool allSaved = true;
    for (std::size_t i = 0; i < games.size(); ++i) {
        tik::ScoreFiles game = tik::ScoreFiles::forProgram(
            {}, folder, QDir(folder).filePath(QStringLiteral("kullanici")));
        const tik::HistoryRecord record =
            tik::historyRecordOf(runOf(games[i], int(i)), QDateTime::currentDateTime(), origin);
        const auto outcome =
            game.recordGame(games[i].name, games[i].hundredths, games[i].classText, record);
        std::printf("%d\n", int(outcome));
        allSaved = allSaved && outcome == tik::ScoreFiles::Outcome::Saved;
    }
    return allSaved ? 0 : 1;
}
