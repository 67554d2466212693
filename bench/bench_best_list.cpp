// Benchmark: how long the best list takes to read, parse and rank score files of 2,000 and
// 100,000 records (median of several runs). Prints a table; asserts nothing.
#include "results/ranking.h"
#include "results/score_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kRuns = 9;

struct Timing {
    double readMs = 0;
    double rankMs = 0;
    double totalMs = 0;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// A score file of `records` games with names of up to 16 characters and scores of a few minutes.
bool writeScoreFile(const QString& folder, int records) {
    QRandomGenerator random(20240601);
    QByteArray bytes;
    for (int i = 0; i < records; ++i) {
        const QString name = QStringLiteral("Öğrenci %1").arg(i);
        bytes += tik::scoreFileRecord(name, random.bounded(1500, 60000));
    }
    QFile file(QDir(folder).filePath(tik::ScoreFiles::kScoreFileName));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

Timing measure(const QString& folder, std::size_t expected) {
    std::vector<double> read;
    std::vector<double> rank;
    std::vector<double> total;
    const tik::ScoreFiles files(folder, folder);
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        std::vector<tik::ScoreRecord> records = files.read_score_file();
        const double readMs = msSince(timer);
        const std::vector<tik::ScoreRecord> ranked = tik::rankRecords(std::move(records));
        const double totalMs = msSince(timer);
        if (ranked.size() != expected) {
            std::fprintf(stderr, "read %zu records, expected %zu\n", ranked.size(), expected);
            std::exit(1);
        }
        read.push_back(readMs);
        rank.push_back(totalMs - readMs);
        total.push_back(totalMs);
    }
    return {median(read), median(rank), median(total)};
}

} // namespace

int main() {
    std::printf("best list: read + parse + rank, median of %d runs\n\n", kRuns);
    std::printf("%10s  %10s  %14s  %10s  %10s\n", "records", "file (KB)", "read+parse ms",
                "rank ms", "total ms");
    for (const int records : {2000, 100000}) {
        QTemporaryDir dir;
        if (!dir.isValid() || !writeScoreFile(dir.path(), records)) {
            std::fprintf(stderr, "cannot write a score file in a temporary folder\n");
            return 1;
        }
        const qint64 bytes = QFileInfo(dir.filePath(tik::ScoreFiles::kScoreFileName)).size();
        const Timing t = measure(dir.path(), std::size_t(records));
        std::printf("%10d  %10.1f  %14.2f  %10.2f  %10.2f\n", records, double(bytes) / 1024.0,
                    t.readMs, t.rankMs, t.totalMs);
    }
    return 0;
}
