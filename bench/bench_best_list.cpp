// Benchmark: how long the best list takes to read, parse and rank score files of 2,000, 100,000
// and 2,000,000 records (median of several runs), and the peak memory it takes. Every size is
// measured in a process of its own (this program started again with --measure), so that its peak
// is its own. Prints a table; asserts nothing.
//
// Usage: bench_best_list [RECORDS...]   (default: 2000 100000 2000000)
#include "storage/ranking.h"
#include "storage/score_places.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

struct Timing {
    double readMs = 0;
    double rankMs = 0;
    double totalMs = 0;
};

// Fewer runs for the big file: one run of it takes seconds.
int runsFor(int records) {
    return records > 200000 ? 3 : 9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// A figure of /proc/self/status in KiB ("VmRSS", "VmHWM"); elsewhere the peak from getrusage.
long statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QByteArray prefix = QByteArray(field) + ':';
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(prefix)) {
                return line.mid(prefix.size()).trimmed().split(' ').front().toLong();
            }
        }
    }
#ifdef Q_OS_UNIX
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
#else
    return 0;
#endif
}

// A score file of `records` games with names of up to 16 characters and scores of a few minutes,
// written a piece at a time.
bool writeScoreFile(const QString& folder, int records) {
    QRandomGenerator random(20240601);
    QFile file(QDir(folder).filePath(tik::ScoreFiles::kScoreFileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    QByteArray bytes;
    for (int i = 0; i < records; ++i) {
        const QString name = QStringLiteral("Öğrenci %1").arg(i);
        bytes += tik::scoreFileRecord(name, random.bounded(1500, 60000));
        if (bytes.size() >= (1 << 20) || i + 1 == records) {
            if (file.write(bytes) != bytes.size()) {
                return false;
            }
            bytes.clear();
        }
    }
    return true;
}

// In the measuring process: the runs, then one line "readMs rankMs totalMs startKB peakKB".
int measure(const QString& folder, int records) {
    const long startKb = statusKb("VmRSS");
    std::vector<double> read;
    std::vector<double> rank;
    std::vector<double> total;
    const tik::ScoreFiles files = tik::ScoreFiles::forProgram({}, folder, folder);
    for (int run = 0; run < runsFor(records); ++run) {
        QElapsedTimer timer;
        timer.start();
        auto list = files.readScoreFile();
        const double readMs = msSince(timer);
        const auto ranked = tik::rankRecords(std::move(list));
        const double totalMs = msSince(timer);
        if (ranked.size() != std::size_t(records)) {
            std::fprintf(stderr, "read %zu records, expected %d\n", std::size_t(ranked.size()),
                         records);
            return 1;
        }
        read.push_back(readMs);
        rank.push_back(totalMs - readMs);
        total.push_back(totalMs);
    }
    std::printf("%.2f %.2f %.2f %ld %ld\n", median(read), median(rank), median(total), startKb,
                statusKb("VmHWM"));
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 4 && std::strcmp(argv[1], "--measure") == 0) {
        return measure(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    }
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty()) {
        sizes = {2000, 100000, 2000000};
    }
    std::printf("best list: read + parse + rank, median of %d runs (%d from 200,000 records);\n"
                "peak: the measuring process's peak resident memory; growth: peak less its\n"
                "resident memory before the first read\n\n",
                runsFor(0), runsFor(200001));
    std::printf("%10s  %10s  %14s  %10s  %10s  %10s  %10s  %8s\n", "records", "file (KB)",
                "read+parse ms", "rank ms", "total ms", "peak (MB)", "growth (MB)", "growth/file");
    for (const int records : sizes) {
        QTemporaryDir dir;
        if (!dir.isValid() || !writeScoreFile(dir.path(), records)) {
            std::fprintf(stderr, "cannot write a score file in a temporary folder\n");
            return 1;
        }
        const qint64 bytes = QFileInfo(dir.filePath(tik::ScoreFiles::kScoreFileName)).size();
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QString::fromLocal8Bit(argv[0]),
                    {QStringLiteral("--measure"), dir.path(), QString::number(records)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::fprintf(stderr, "the measuring process failed for %d records\n", records);
            return 1;
        }
        const QList<QByteArray> f = child.readAllStandardOutput().simplified().split(' ');
        if (f.size() != 5) {
            std::fprintf(stderr, "unexpected output of the measuring process\n");
            return 1;
        }
        const Timing t{f[0].toDouble(), f[1].toDouble(), f[2].toDouble()};
        const double peakMb = f[4].toDouble() / 1024.0;
        const double growthMb = (f[4].toDouble() - f[3].toDouble()) / 1024.0;
        std::printf("%10d  %10.1f  %14.2f  %10.2f  %10.2f  %10.1f  %10.1f  %8.2f\n", records,
                    double(bytes) / 1024.0, t.readMs, t.rankMs, t.totalMs, peakMb, growthMb,
                    growthMb * 1024.0 * 1024.0 / double(bytes));
        std::fflush(stdout);
    }
    return 0;
}
