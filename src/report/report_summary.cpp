// The report's numbers: the games within the filter in the order played, grouped by class and by
// pupil, with the spread of each task's times.
#include "report/report_summary.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace tik {

namespace {

const QCollator& reportCollator() {
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Turkish, QLocale::Turkey));
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

// Classes in the report's order of texts, the empty class (classes off) last.
bool classLess(const QString& a, const QString& b) {
    if (a.isEmpty() != b.isEmpty()) {
        return b.isEmpty();
    }
    return reportTextLess(a, b);
}

std::vector<qint64> progressOf(const std::vector<qint64>& totals) {
    const std::size_t n = totals.size();
    if (n <= std::size_t(kProgressPoints)) {
        return totals;
    }
    std::vector<qint64> points;
    points.reserve(kProgressPoints);
    for (std::size_t b = 0; b < std::size_t(kProgressPoints); ++b) {
        const std::size_t from = b * n / kProgressPoints;
        const std::size_t to = (b + 1) * n / kProgressPoints;
        std::vector<qint64> run(totals.begin() + std::ptrdiff_t(from),
                                totals.begin() + std::ptrdiff_t(to));
        std::sort(run.begin(), run.end());
        points.push_back(quantile(run, 0.5));
    }
    return points;
}

} // namespace

bool reportTextLess(const QString& a, const QString& b) {
    const int order = reportCollator().compare(a, b);
    return order != 0 ? order < 0 : a < b;
}

qint64 quantile(const std::vector<qint64>& sorted, double p) {
    if (sorted.empty()) {
        return 0;
    }
    const double h = double(sorted.size() - 1) * std::clamp(p, 0.0, 1.0);
    const auto below = std::size_t(std::floor(h));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    const double value =
        double(sorted[below]) + (h - double(below)) * double(sorted[above] - sorted[below]);
    return std::llround(value);
}

Spread spreadOf(std::vector<qint64> values) {
    std::sort(values.begin(), values.end());
    Spread s;
    if (values.empty()) {
        return s;
    }
    s.fastest = values.front();
    s.tenth = quantile(values, 0.1);
    s.quarter = quantile(values, 0.25);
    s.median = quantile(values, 0.5);
    s.threeQuarters = quantile(values, 0.75);
    s.ninetieth = quantile(values, 0.9);
    s.slowest = values.back();
    return s;
}

ReportSummary summarize(const std::vector<HistoryRecord>& records, const HistoryFilter& filter,
                        QDate today) {
    ReportSummary summary;

    // The games within the filter, in the order played (file order among equal instants).
    std::vector<std::pair<qint64, std::size_t>> played;
    played.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].playedAt.isValid() && filter.matches(records[i])) {
            played.emplace_back(records[i].playedAt.toMSecsSinceEpoch(), i);
        }
    }
    std::stable_sort(played.begin(), played.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    summary.games = int(played.size());

    QHash<QString, int> computers;
    QHash<QString, std::size_t> classIndex;
    std::vector<QString> classTexts;
    std::vector<std::vector<std::size_t>> classGames; // record indexes, in the order played
    QHash<std::pair<QString, QString>, std::size_t> pupilIndex;
    std::vector<PupilSummary> pupils;
    std::vector<std::vector<qint64>> pupilTotals;

    for (const auto& [instant, i] : played) {
        const HistoryRecord& r = records[i];
        const QDate day = r.playedAt.date();
        if (!summary.firstDay.isValid() || day < summary.firstDay) {
            summary.firstDay = day;
        }
        if (!summary.lastDay.isValid() || day > summary.lastDay) {
            summary.lastDay = day;
        }
        ++computers[r.computer];
        if (day == today) {
            ++summary.todayGames;
        }

        auto c = classIndex.constFind(r.classText);
        if (c == classIndex.constEnd()) {
            c = classIndex.insert(r.classText, classTexts.size());
            classTexts.push_back(r.classText);
            classGames.emplace_back();
        }
        classGames[*c].push_back(i);

        const std::pair<QString, QString> key{r.classText, r.name};
        auto p = pupilIndex.constFind(key);
        if (p == pupilIndex.constEnd()) {
            p = pupilIndex.insert(key, pupils.size());
            PupilSummary pupil;
            pupil.classText = r.classText;
            pupil.name = r.name;
            pupil.best = r.total;
            pupil.first = r.total;
            pupils.push_back(std::move(pupil));
            pupilTotals.emplace_back();
        }
        PupilSummary& pupil = pupils[*p];
        ++pupil.games;
        pupil.best = std::min(pupil.best, r.total);
        pupil.last = r.total;
        pupil.lastDay = day;
        pupilTotals[*p].push_back(r.total);
    }

    // Today's games, newest first.
    for (auto it = played.rbegin(); it != played.rend(); ++it) {
        if (summary.today.size() >= std::size_t(kTodayRows)) {
            break;
        }
        const HistoryRecord& r = records[it->second];
        if (r.playedAt.date() == today) {
            summary.today.push_back(r);
        }
    }

    for (auto it = computers.constBegin(); it != computers.constEnd(); ++it) {
        summary.computers.push_back(ComputerCount{it.key(), it.value()});
    }
    std::sort(summary.computers.begin(), summary.computers.end(),
              [](const ComputerCount& a, const ComputerCount& b) {
                  if (a.games != b.games) {
                      return a.games > b.games;
                  }
                  return reportTextLess(a.computer, b.computer);
              });

    for (std::size_t p = 0; p < pupils.size(); ++p) {
        pupils[p].progress = progressOf(pupilTotals[p]);
    }

    // Pupils by class, then by name; the classes in the same order.
    std::vector<std::size_t> pupilOrder(pupils.size());
    std::iota(pupilOrder.begin(), pupilOrder.end(), std::size_t(0));
    std::sort(pupilOrder.begin(), pupilOrder.end(), [&](std::size_t a, std::size_t b) {
        const PupilSummary& x = pupils[a];
        const PupilSummary& y = pupils[b];
        if (x.classText != y.classText) {
            return classLess(x.classText, y.classText);
        }
        return reportTextLess(x.name, y.name);
    });
    summary.pupils.reserve(pupils.size());
    for (std::size_t p : pupilOrder) {
        summary.pupils.push_back(std::move(pupils[p]));
    }

    std::vector<std::size_t> classOrder(classTexts.size());
    std::iota(classOrder.begin(), classOrder.end(), std::size_t(0));
    std::sort(classOrder.begin(), classOrder.end(), [&](std::size_t a, std::size_t b) {
        return classLess(classTexts[a], classTexts[b]);
    });
    std::size_t nextPupil = 0;
    for (std::size_t c : classOrder) {
        ClassSummary cls;
        cls.classText = classTexts[c];
        const std::vector<std::size_t>& games = classGames[c];
        cls.games = int(games.size());
        for (int t = 0; t < kHistoryTasks; ++t) {
            std::vector<qint64> times;
            times.reserve(games.size());
            qint64 wrong = 0;
            for (std::size_t i : games) {
                times.push_back(records[i].taskTimes[std::size_t(t)]);
                wrong += records[i].wrongMoves[std::size_t(t)];
            }
            cls.tasks[std::size_t(t)] = spreadOf(std::move(times));
            cls.wrongMoves[std::size_t(t)] =
                games.empty() ? 0.0 : double(wrong) / double(games.size());
            if (cls.tasks[std::size_t(t)].median > cls.tasks[std::size_t(cls.slowestTask)].median) {
                cls.slowestTask = t;
            }
        }
        // The class's pupils follow each other in summary.pupils.
        while (nextPupil < summary.pupils.size() &&
               summary.pupils[nextPupil].classText == cls.classText) {
            cls.ranking.push_back(nextPupil++);
        }
        std::stable_sort(cls.ranking.begin(), cls.ranking.end(), [&](std::size_t a, std::size_t b) {
            return summary.pupils[a].best < summary.pupils[b].best;
        });
        for (std::size_t k = 0; k < cls.ranking.size(); ++k) {
            const bool tie = k > 0 && summary.pupils[cls.ranking[k]].best ==
                                          summary.pupils[cls.ranking[k - 1]].best;
            cls.places.push_back(tie ? cls.places.back() : int(k) + 1);
        }
        summary.classes.push_back(std::move(cls));
    }
    return summary;
}

} // namespace tik
