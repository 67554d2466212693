// Benchmark: how long the teacher's report takes for a big history, and how big the page is.
// Makes the seeded history of GAMES games (history_games.h), writes it as the history file's bytes,
// then times reading those bytes (parseHistory) and making the page (reportPage), the median of
// several runs. Prints the figures; asserts nothing.
//
// Usage: bench_report [GAMES] [--out FILE]   (default: 100000; --out keeps the page)
#include "history_games.h"
#include "report/report_page.h"
#include "storage/history_format.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 7;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    int games = 100000;
    QString out;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QStringLiteral("--out") && i + 1 < argc) {
            out = QString::fromLocal8Bit(argv[++i]);
        } else {
            games = argument.toInt();
        }
    }
    if (games <= 0) {
        std::fprintf(stderr, "usage: bench_report [GAMES] [--out FILE]\n");
        return 2;
    }
    const QByteArray bytes = bench::historyBytes(games);

    std::vector<double> parseMs;
    std::vector<double> pageMs;
    std::vector<double> totalMs;
    QByteArray page;
    std::size_t records = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const std::vector<tik::HistoryRecord> history = tik::parseHistory(bytes);
        const double parsed = double(timer.nsecsElapsed()) / 1e6;
        page = tik::reportPage(history, tik::ReportOptions{{}, bench::kToday});
        const double total = double(timer.nsecsElapsed()) / 1e6;
        records = history.size();
        parseMs.push_back(parsed);
        pageMs.push_back(total - parsed);
        totalMs.push_back(total);
    }
    std::printf("history: %zu games read of %d, %.1f KB (%d classes, %d pupils, %d computers, "
                "%s to %s)\n",
                records, games, double(bytes.size()) / 1024.0, bench::kClasses,
                bench::kClasses * bench::kPupilsPerClass, bench::kComputers,
                qPrintable(bench::kFirstDay.toString(Qt::ISODate)),
                qPrintable(bench::kToday.toString(Qt::ISODate)));
    std::printf("median of %d runs: parse %.1f ms, page %.1f ms, total %.1f ms (max %.1f ms)\n",
                kRuns, median(parseMs), median(pageMs), median(totalMs),
                *std::max_element(totalMs.begin(), totalMs.end()));
    std::printf("page: %.1f KB (%.2f MB)\n", double(page.size()) / 1024.0,
                double(page.size()) / (1024.0 * 1024.0));
    if (!out.isEmpty()) {
        QFile file(out);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(page) != page.size()) {
            std::fprintf(stderr, "bench_report: cannot write %s\n", qPrintable(out));
            return 1;
        }
    }
    return 0;
}
