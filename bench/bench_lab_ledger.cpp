// Benchmark: a game's write into the lab as the lab's ledger grows. For each ledger size (ids of
// 32 hex digits and CR LF, as the game writes them), a lab folder under /tmp gets a small
// "fare.bmp" and a ledger of that many ids with no index beside it, as an older version leaves
// them; then the lab write is measured exactly as a worker does it (`runFolderJob`, a lab job
// with the game's id and its score, log and history records), each case in a process of its own
// (this program started again with --case) so that its peak resident memory is its own:
//   first   the first write: the index of the whole ledger is made (a one-time cost);
//   steady  then WRITES writes, each a new game: the median, the fastest and the slowest;
//   tail    TAIL writes, each after 64 KiB of new ids were appended to the ledger behind the
//           index's back (by an older version): the index catches up with them first.
// Each write's answer must be "noted"; a case with a write that was not says so. Prints a table
// with each figure's difference from the ledger without ids; asserts nothing.
//
// Usage: bench_lab_ledger [--writes N] [--tail N] [IDS...]
//   (default: 20 steady writes, 5 tail writes, ledgers of 0, 1000000 and 5000000 ids)
#include "storage/folder_job.h"
#include "storage/history_format.h"
#include "storage/lab_ledger.h"
#include "storage/score_format.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <time.h>

namespace {

constexpr qint64 kIdLine = 34;           // 32 hex digits and CR LF
constexpr qint64 kTailBytes = 64 * 1024; // the ledger's end an older version appended
constexpr int kScoreFileGames = 100;     // the small "fare.bmp" beside the ledger
constexpr qint64 kWriteChunk = 4 << 20;  // the ledger is written this much at a time

double nowMs(clockid_t clock = CLOCK_MONOTONIC) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Ids that look like the game's (QUuid's 128 bits as 32 lower-case hex digits), quickly: each
// seed gives its own sequence.
class Ids {
public:
    explicit Ids(std::uint64_t seed) : state_(seed * 0x9e3779b97f4a7c15ULL + 1) {}
    // The next id's 32 digits, written at `to`.
    void next(char* to) {
        static constexpr char digits[] = "0123456789abcdef";
        for (int half = 0; half < 2; ++half) {
            std::uint64_t bits = mix();
            for (int i = 15; i >= 0; --i) {
                to[half * 16 + i] = digits[bits & 15];
                bits >>= 4;
            }
        }
    }
    QByteArray next() {
        QByteArray id(32, Qt::Uninitialized);
        next(id.data());
        return id;
    }

private:
    std::uint64_t mix() { // splitmix64
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    std::uint64_t state_;
};

// `count` ids appended to the ledger, a chunk at a time; none: no ledger at all.
bool appendIds(const QString& folder, qint64 count, std::uint64_t seed) {
    if (count == 0) {
        return true;
    }
    QFile ledger(QDir(folder).filePath(tik::kLedgerName));
    if (!ledger.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return false;
    }
    Ids ids(seed);
    QByteArray chunk(kWriteChunk / kIdLine * kIdLine, Qt::Uninitialized);
    while (count > 0) {
        const qint64 lines = std::min(count, qint64(chunk.size()) / kIdLine);
        for (qint64 i = 0; i < lines; ++i) {
            char* line = chunk.data() + i * kIdLine;
            ids.next(line);
            line[32] = '\r';
            line[33] = '\n';
        }
        if (ledger.write(chunk.constData(), lines * kIdLine) != lines * kIdLine) {
            return false;
        }
        count -= lines;
    }
    return true;
}

bool writeScoreFile(const QString& folder) {
    QFile scores(QDir(folder).filePath(tik::kScoreFileName));
    if (!scores.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    QByteArray records;
    for (int i = 0; i < kScoreFileGames; ++i) {
        records += tik::scoreFileRecord(QStringLiteral("Öğrenci %1").arg(i), 3000 + 17 * i);
    }
    return scores.write(records) == records.size();
}

// One game's lab job, as the game sends it to its worker for the lab folder.
tik::FolderJob labJob(const QString& folder, const QByteArray& id) {
    tik::HistoryRecord game;
    game.playedAt = QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::OffsetFromUTC, 3 * 3600);
    game.name = QStringLiteral("Ölçüm");
    game.classText = QStringLiteral("5-A");
    game.account = QStringLiteral("ogr1");
    game.computer = QStringLiteral("LAB-01");
    game.total = 4000;
    std::fill(game.taskTimes.begin(), game.taskTimes.end(), 0);
    game.taskTimes.front() = game.total;
    game.version = QStringLiteral("1.0.0");
    tik::FolderJob job;
    job.folder = folder;
    job.lab = true;
    job.gameId = id;
    job.scoreRecord = tik::scoreFileRecord(game.name, game.total);
    job.logRecord = tik::scoreLogRecord(game.name, game.total, game.classText);
    job.historyRecord = tik::historyLine(game);
    return job;
}

struct Write {
    double ms = 0;
    double cpuMs = 0; // user and system time: the work, without the waits for the disk
    bool noted = false;
};

// One lab write of a new game.
Write labWrite(const QString& folder, Ids& ids) {
    const tik::FolderJob job = labJob(folder, ids.next());
    Write w;
    const double start = nowMs();
    const double cpuStart = nowMs(CLOCK_PROCESS_CPUTIME_ID);
    tik::runFolderJob(job, [&](const tik::FolderAnswer& answer) {
        w.noted = w.noted || answer.kind == tik::FolderAnswer::Kind::Noted;
    });
    w.ms = nowMs() - start;
    w.cpuMs = nowMs(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    return w;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// This process's peak resident memory in KiB: "VmHWM" of /proc/self/status, which starts anew
// with the program (getrusage's ru_maxrss keeps the peak of the process before its exec, which
// counts the pages of the parent it was forked from).
long peakKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:")) {
                return line.mid(6).trimmed().split(' ').front().toLong();
            }
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// In the measuring process: one case; prints "median fastest slowest cpu peakKB failed": the
// wall time's median, fastest and slowest, the CPU time's median, the peak, the writes not noted.
int runCase(const char* kind, const QString& folder, int writes) {
    Ids games(std::uint64_t(nowMs() * 1000)); // new games, never in the ledger
    Ids olderVersion(std::uint64_t(nowMs() * 1000) + 7);
    const bool tail = std::strcmp(kind, "tail") == 0;
    std::vector<double> times;
    std::vector<double> cpu;
    int failed = 0;
    for (int i = 0; i < writes; ++i) {
        if (tail) {
            QFile ledger(QDir(folder).filePath(tik::kLedgerName));
            QByteArray lines;
            while (lines.size() < kTailBytes) {
                lines += olderVersion.next() + "\r\n";
            }
            if (!ledger.open(QIODevice::WriteOnly | QIODevice::Append) ||
                ledger.write(lines) != lines.size()) {
                return 1;
            }
        }
        const Write w = labWrite(folder, games);
        if (w.noted) {
            times.push_back(w.ms);
            cpu.push_back(w.cpuMs);
        } else {
            ++failed;
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("%.2f %.2f %.2f %.2f %ld %d\n", median(times), times.empty() ? 0 : times.front(),
                times.empty() ? 0 : times.back(), median(cpu), peakKb(), failed);
    return 0;
}

struct Figures {
    double medianMs = 0;
    double fastestMs = 0;
    double slowestMs = 0;
    double cpuMs = 0;
    double peakMb = 0;
    int failed = 0;
};

bool measure(const QString& self, const char* kind, const QString& folder, int writes, Figures& f) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, {QStringLiteral("--case"), QString::fromLatin1(kind), folder,
                       QString::number(writes)});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        return false;
    }
    const QList<QByteArray> out = child.readAllStandardOutput().simplified().split(' ');
    if (out.size() != 6) {
        return false;
    }
    f = {out[0].toDouble(), out[1].toDouble(),          out[2].toDouble(),
         out[3].toDouble(), out[4].toDouble() / 1024.0, out[5].toInt()};
    return true;
}

// "+1.5", the difference from the ledger without ids; "-" where there is none to compare with.
std::string difference(double value, const Figures* none, double Figures::*figure) {
    if (none == nullptr) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f", value - none->*figure);
    return text;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 5 && std::strcmp(argv[1], "--case") == 0) {
        return runCase(argv[2], QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
    }
    int writes = 20;
    int tailWrites = 5;
    std::vector<qint64> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--writes") == 0 && i + 1 < argc) {
            writes = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--tail") == 0 && i + 1 < argc) {
            tailWrites = std::max(1, std::atoi(argv[++i]));
        } else if (argv[i][0] >= '0' && argv[i][0] <= '9') {
            sizes.push_back(std::atoll(argv[i]));
        } else {
            std::fprintf(stderr, "usage: bench_lab_ledger [--writes N] [--tail N] [IDS...]\n");
            return 2;
        }
    }
    if (sizes.empty()) {
        sizes = {0, 1000000, 5000000};
    }
    const QString self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
    const struct {
        const char* kind;
        const char* name;
        int writes;
    } cases[] = {
        {"first", "first write (index made)", 1},
        {"steady", "then each write", writes},
        {"tail", "64 KiB not indexed", tailWrites},
    };
    std::map<std::string, Figures> none; // each case with no ids, to compare with
    std::printf("%9s  %6s  %-24s  %9s  %15s  %7s  %8s  %7s  %9s  %7s\n", "ids", "MB", "case",
                "wall (ms)", "fastest-slowest", "vs 0", "cpu (ms)", "vs 0", "peak (MB)", "vs 0");
    for (const qint64 count : sizes) {
        QTemporaryDir dir(QStringLiteral("/tmp/tik-bench-ledger-XXXXXX"));
        const QString lab = dir.filePath(QStringLiteral("lab"));
        const double start = nowMs();
        if (!dir.isValid() || !QDir().mkpath(lab) || !writeScoreFile(lab) ||
            !appendIds(lab, count, std::uint64_t(count) + 1)) {
            std::fprintf(stderr, "cannot write the lab folder in %s\n", qPrintable(dir.path()));
            return 1;
        }
        const double ledgerMb = double(count * kIdLine) / (1 << 20);
        std::fprintf(stderr, "bench_lab_ledger: %lld ids written in %.0f ms\n",
                     static_cast<long long>(count), nowMs() - start);
        for (const auto& c : cases) {
            Figures f;
            if (!measure(self, c.kind, lab, c.writes, f)) {
                std::fprintf(stderr, "the case \"%s\" failed for %lld ids\n", c.kind,
                             static_cast<long long>(count));
                return 1;
            }
            if (count == 0) {
                none[c.kind] = f;
            }
            const auto found = none.find(c.kind);
            const Figures* base = found == none.end() || count == 0 ? nullptr : &found->second;
            char spread[32] = "";
            if (c.writes > 1) {
                std::snprintf(spread, sizeof spread, "%.1f-%.1f", f.fastestMs, f.slowestMs);
            }
            std::printf(
                "%9lld  %6.1f  %-24s  %9.1f  %15s  %7s  %8.1f  %7s  %9.1f  %7s%s\n",
                static_cast<long long>(count), ledgerMb, c.name, f.medianMs, spread,
                difference(f.medianMs, base, &Figures::medianMs).c_str(), f.cpuMs,
                difference(f.cpuMs, base, &Figures::cpuMs).c_str(), f.peakMb,
                difference(f.peakMb, base, &Figures::peakMb).c_str(),
                f.failed == 0 ? "" : qPrintable(QStringLiteral("  (%1 not noted)").arg(f.failed)));
            std::fflush(stdout);
        }
        if (!QFileInfo(QDir(lab).filePath(tik::kLedgerIndexName)).isDir()) {
            std::printf("%9lld  (no index was made)\n", static_cast<long long>(count));
        }
    }
    return 0;
}
