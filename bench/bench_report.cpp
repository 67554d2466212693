// Benchmark: how long the teacher's report takes for a big history, and how big the page is.
// Makes a seeded history of GAMES games (24 classes of 28 pupils, played on the school days from
// September to the middle of December, on 30 computers), writes it as the history file's bytes,
// then times reading those bytes (parseHistory) and making the page (reportPage), the median of
// several runs. Prints the figures; asserts nothing.
//
// Usage: bench_report [GAMES] [--out FILE]   (default: 100000; --out keeps the page)
#include "report/report_page.h"
#include "results/history_format.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int kClasses = 24;
constexpr int kPupilsPerClass = 28;
constexpr int kComputers = 30;
constexpr int kRuns = 7;
const QDate kFirstDay(2026, 9, 1);
const QDate kToday(2026, 12, 14);

const QStringList kNames = {"Ali",   "Ayşe",  "Can",   "Çiğdem", "Deniz", "Ece",   "Efe",
                            "Elif",  "Emre",  "Fatma", "Gökhan", "Hülya", "İrem",  "Kaan",
                            "Kerem", "Leyla", "Mert",  "Nazlı",  "Oğuz",  "Özge",  "Rüya",
                            "Selin", "Şule",  "Tuna",  "Ümit",   "Yusuf", "Zehra", "Zeynep"};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The school days from kFirstDay to kToday.
std::vector<QDate> schoolDays() {
    std::vector<QDate> days;
    for (QDate d = kFirstDay; d <= kToday; d = d.addDays(1)) {
        if (d.dayOfWeek() <= 5) {
            days.push_back(d);
        }
    }
    return days;
}

// The history file's bytes: games spread evenly over the school days, in the order played; each
// pupil a little faster as the weeks go by, each class slowest at a task of its own.
QByteArray historyBytes(int games) {
    std::mt19937 random(20261214);
    const std::vector<QDate> days = schoolDays();
    std::uniform_int_distribution<int> pupilOf(0, kClasses * kPupilsPerClass - 1);
    std::uniform_int_distribution<int> wrongOf(0, 3);
    std::normal_distribution<double> noise(1.0, 0.15);
    QByteArray bytes = tik::historyHeader();
    bytes.reserve(qsizetype(games) * 110);
    for (int i = 0; i < games; ++i) {
        const std::size_t day = std::size_t(i) * days.size() / std::size_t(games);
        const int second =
            8 * 3600 + 1800 +
            int(std::int64_t(i) * 7 * 3600 * std::int64_t(days.size()) / games % (7 * 3600));
        const int pupil = pupilOf(random);
        const int classIndex = pupil / kPupilsPerClass;
        tik::HistoryRecord r;
        r.playedAt = QDateTime(days[day], QTime(0, 0).addSecs(second), Qt::OffsetFromUTC, 3 * 3600);
        r.classText =
            QStringLiteral("%1-%2").arg(5 + classIndex / 4).arg(QChar(u'A' + classIndex % 4));
        r.name = kNames[pupil % kPupilsPerClass] +
                 QStringLiteral(" %1").arg(QChar(u'A' + (pupil * 7) % 26));
        r.account = QStringLiteral("ogr%1").arg(pupil);
        r.computer =
            QStringLiteral("lab-pc-%1").arg(pupil % kComputers + 1, 2, 10, QLatin1Char('0'));
        const double progress = 1.0 - 0.3 * double(day) / double(days.size());
        r.total = 0;
        for (int t = 0; t < tik::kHistoryTasks; ++t) {
            const double base = (t == classIndex % tik::kHistoryTasks ? 2200.0 : 1300.0) *
                                (0.8 + 0.02 * (pupil % 20));
            const qint64 time = std::max<qint64>(300, qint64(base * progress * noise(random)));
            r.taskTimes[std::size_t(t)] = time;
            r.wrongMoves[std::size_t(t)] = wrongOf(random) == 0 ? wrongOf(random) : 0;
            r.total += time;
        }
        r.version = QStringLiteral("1.0.0");
        bytes += tik::historyLine(r);
    }
    return bytes;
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
    const QByteArray bytes = historyBytes(games);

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
        page = tik::reportPage(history, tik::ReportOptions{{}, kToday});
        const double total = double(timer.nsecsElapsed()) / 1e6;
        records = history.size();
        parseMs.push_back(parsed);
        pageMs.push_back(total - parsed);
        totalMs.push_back(total);
    }
    std::printf("history: %zu games read of %d, %.1f KB (%d classes, %d pupils, %d computers, "
                "%s to %s)\n",
                records, games, double(bytes.size()) / 1024.0, kClasses, kClasses * kPupilsPerClass,
                kComputers, qPrintable(kFirstDay.toString(Qt::ISODate)),
                qPrintable(kToday.toString(Qt::ISODate)));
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
