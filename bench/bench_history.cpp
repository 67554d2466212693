// Benchmark: the teacher's commands over a big games' history, each as a whole process, and the
// class's best list at a game's end. Writes the seeded history of GAMES games (history_games.h)
// and a score file of the same games into a folder under /tmp, with a copy of the program beside
// them (its own folder is where it reads), then runs `--list`, `--list --class`, `--history`,
// `--history --csv` and `--report FILE` there: wall time and the process's peak resident memory
// (wait4). The game's end: this program started again with --game-end records one game with a
// class in a folder and reads back what the best list shows, exactly as the result screen does,
// over the same history and over an empty one. Prints a table; asserts nothing.
//
// Usage: bench_history --program PATH [--keep DIR] [--turkish] [GAMES...]   (default: 1000000)
//   --program: the tikmaraton program to measure; --keep: each command's output is written to
//   DIR/GAMES-<command> (for comparing two versions) instead of /dev/null; --turkish: the Turkish
//   mix of games (30 classes, a first name and a surname a pupil, see history_games.h).
#include "history_games.h"
#include "storage/score_book.h"
#include "storage/score_places.h"
#include "storage/score_worker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

const QString kClass = QStringLiteral("5-A");

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The history and the score file of `games` games, written a piece at a time; with
// `emptyHistory`, the history holds its header only.
bool writeFolder(const QString& folder, int games, bool emptyHistory, bench::Mix mix) {
    QFile history(QDir(folder).filePath(tik::kHistoryName));
    QFile scores(QDir(folder).filePath(tik::kScoreFileName));
    if (!history.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !scores.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    QByteArray lines = tik::historyHeader();
    QByteArray records;
    bool ok = true;
    const auto flush = [&](bool last) {
        if (last || lines.size() >= (1 << 20)) {
            ok = ok && (emptyHistory || history.write(lines) == lines.size());
            lines.clear();
        }
        if (last || records.size() >= (1 << 20)) {
            ok = ok && scores.write(records) == records.size();
            records.clear();
        }
    };
    if (emptyHistory) {
        history.write(lines);
    }
    bench::eachGame(
        games,
        [&](const tik::HistoryRecord& r) {
            if (!emptyHistory) {
                lines += tik::historyLine(r);
            }
            records += tik::scoreFileRecord(r.name, r.total);
            flush(false);
        },
        mix);
    flush(true);
    return ok;
}

struct Figures {
    double ms = 0;
    double peakMb = 0;
    int status = -1;
};

// Runs the program with the arguments, standard output to `out`; its wall time and peak.
Figures run(const QString& program, const QStringList& arguments, const QString& out,
            const QString& home) {
    std::vector<QByteArray> args{QFile::encodeName(program)};
    for (const QString& a : arguments) {
        args.push_back(a.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const QByteArray outPath = QFile::encodeName(out);
    const QByteArray homeVar = "HOME=" + QFile::encodeName(home);
    const QByteArray dataVar = "XDG_DATA_HOME=" + QFile::encodeName(home) + "/data";
    const QByteArray cacheVar = "XDG_CACHE_HOME=" + QFile::encodeName(home) + "/cache";
    char platform[] = "QT_QPA_PLATFORM=offscreen";
    char path[] = "PATH=/usr/bin:/bin";
    char* envp[] = {const_cast<char*>(homeVar.constData()),
                    const_cast<char*>(dataVar.constData()),
                    const_cast<char*>(cacheVar.constData()),
                    platform,
                    path,
                    nullptr};
    const double start = nowMs();
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = ::open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, STDOUT_FILENO);
        }
        ::execve(argv[0], argv.data(), envp);
        _exit(127);
    }
    Figures f;
    int status = 0;
    rusage usage{};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        f.ms = nowMs() - start;
        f.peakMb = double(usage.ru_maxrss) / 1024.0;
        f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return f;
}

// In the measuring process: one game with a class recorded in `folder` and the best list's list
// read back as the result screen does it; prints "ms peakKB listed".
int gameEnd(const QString& folder, const QString& program) {
    tik::setWorkerProgram(program);
    tik::ScoreFiles files =
        tik::ScoreFiles::forProgram({}, folder, QDir(folder).filePath(QStringLiteral("user")));
    tik::HistoryRecord game;
    game.playedAt = QDateTime(bench::kToday, QTime(12, 0), Qt::OffsetFromUTC, 3 * 3600);
    game.name = QStringLiteral("Ölçüm");
    game.classText = kClass;
    game.total = 4000;
    game.taskTimes = {1000, 1000, 1000, 1000};
    game.version = QStringLiteral("1.0.0");
    const double start = nowMs();
    tik::GameToRecord record{std::move(files), game.name, game.total, game.classText, game};
    const tik::GameEnd end = tik::recordGame(record);
    tik::ScoreBook book(tik::ScoreSetup{}, folder, folder);
    book.beginGame();
    book.gameRecorded(record.files, end.outcome, end.listed, end.classList);
    const tik::ScoreList list = book.bestList(game.name, game.total, game.classText);
    const double ms = nowMs() - start;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.1f %ld %zu\n", ms, usage.ru_maxrss, std::size_t(list.size()));
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 4 && std::strcmp(argv[1], "--game-end") == 0) {
        return gameEnd(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QString program;
    QString keep;
    bench::Mix mix = bench::Mix::Report;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc) {
            program = QFileInfo(QString::fromLocal8Bit(argv[++i])).absoluteFilePath();
        } else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) {
            keep = QFileInfo(QString::fromLocal8Bit(argv[++i])).absoluteFilePath();
        } else if (std::strcmp(argv[i], "--turkish") == 0) {
            mix = bench::Mix::Turkish;
        } else {
            sizes.push_back(std::atoi(argv[i]));
        }
    }
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        std::fprintf(stderr,
                     "usage: bench_history --program PATH [--keep DIR] [--turkish] [GAMES...]\n");
        return 2;
    }
    if (QFileInfo::exists(QStringLiteral("/etc/tikmaraton.conf"))) {
        std::fprintf(stderr, "bench_history: /etc/tikmaraton.conf exists; its lab folder would be "
                             "read instead\n");
        return 2;
    }
    if (sizes.empty()) {
        sizes = {1000000};
    }
    std::printf("%9s  %-26s  %10s  %10s  %8s\n", "games", "command", "wall (ms)", "peak (MB)",
                "file (MB)");
    for (const int games : sizes) {
        QTemporaryDir dir(QStringLiteral("/tmp/tik-bench-history-XXXXXX"));
        const QString folder = dir.filePath(QStringLiteral("lab"));
        const QString empty = dir.filePath(QStringLiteral("empty"));
        const QString home = dir.filePath(QStringLiteral("home"));
        const QString copy = QDir(folder).filePath(QStringLiteral("tikmaraton"));
        if (!dir.isValid() || !QDir().mkpath(folder) || !QDir().mkpath(empty) ||
            !QDir().mkpath(home) || !writeFolder(folder, games, false, mix) ||
            !writeFolder(empty, games, true, mix) || !QFile::copy(program, copy)) {
            std::fprintf(stderr, "cannot write the games into %s\n", qPrintable(dir.path()));
            return 1;
        }
        const double fileMb =
            double(QFileInfo(QDir(folder).filePath(tik::kHistoryName)).size()) / (1 << 20);
        const QString report = dir.filePath(QStringLiteral("rapor.html"));
        const std::vector<std::pair<QString, QStringList>> commands = {
            {QStringLiteral("list"), {QStringLiteral("--list")}},
            {QStringLiteral("list-class"), {QStringLiteral("--list"), "--class", kClass}},
            {QStringLiteral("history"), {QStringLiteral("--history")}},
            {QStringLiteral("history-csv"), {QStringLiteral("--history"), "--csv"}},
            {QStringLiteral("report"), {QStringLiteral("--report"), report}},
        };
        for (const auto& [name, arguments] : commands) {
            const QString out =
                keep.isEmpty() ? QStringLiteral("/dev/null")
                               : QDir(keep).filePath(QStringLiteral("%1-%2").arg(games).arg(name));
            const Figures f = run(copy, arguments, out, home);
            std::printf(
                "%9d  %-26s  %10.0f  %10.1f  %8.1f%s\n", games,
                qPrintable(QStringLiteral("--") + arguments.join(QLatin1Char(' '))
                                                      .mid(2)
                                                      .replace(report, QStringLiteral("FILE"))),
                f.ms, f.peakMb, fileMb, f.status == 0 ? "" : "  (failed)");
            std::fflush(stdout);
            if (name == QStringLiteral("report") && !keep.isEmpty()) {
                QFile::remove(QDir(keep).filePath(QStringLiteral("%1-report.html").arg(games)));
                QFile::copy(report,
                            QDir(keep).filePath(QStringLiteral("%1-report.html").arg(games)));
            }
        }
        for (const auto& [name, where] :
             {std::pair{QStringLiteral("game's end, class list"), folder},
              std::pair{QStringLiteral("  the same, empty history"), empty}}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QString::fromLocal8Bit(argv[0]),
                        {QStringLiteral("--game-end"), where, copy});
            if (!child.waitForFinished(-1) || child.exitCode() != 0) {
                std::fprintf(stderr, "the game's end failed for %d games\n", games);
                return 1;
            }
            const QList<QByteArray> f = child.readAllStandardOutput().simplified().split(' ');
            std::printf("%9d  %-26s  %10.0f  %10.1f  %8.1f  (%s games listed)\n", games,
                        qPrintable(name), f.value(0).toDouble(), f.value(1).toDouble() / 1024.0,
                        fileMb, f.value(2).constData());
            std::fflush(stdout);
        }
    }
    return 0;
}
