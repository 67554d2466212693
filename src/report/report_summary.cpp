// The report's numbers: the games within the filter in the order played, grouped by class and by
// pupil, with the spread of each task's times.
#include "report/report_summary.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace tik {

namespace {

// Games are taken in one at a time and only reduced numbers are kept; the sorting and the medians
// wait until the end. summarize is a loop over ReportTally, so both ways in give the same result.
// add drops a game or passes it to three tallies, which share summary_ and the vectors that the
// hash indexes point into. finish then builds the lists in a fixed order, pupils before classes,
// because a class ranking holds positions in the finished pupil list. One text order,
// reportTextLess, serves the classes, pupils and computers alike.
const QCollator& reportCollator() {
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Turkish, QLocale::Turkey));
        // Digits compare as numbers, so "5A" comes before "10A"; plain text order would put "10A"
        // first.
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

// Classes in the report's order of texts, the empty class (classes off) last.
bool classLess(const QString& a, const QString& b) {
    // When exactly one text is empty, a comes first only if b is the empty one: ("5A", "") gives
    // true and ("", "5A") false. Two empty texts fall through and compare as equal.
    if (a.isEmpty() != b.isEmpty()) {
        return b.isEmpty();
    }
    return reportTextLess(a, b);
}

// Expects the totals in the order played. Up to kProgressPoints they are returned unchanged;
// beyond that, exactly kProgressPoints medians come back.
std::vector<qint64> progressOf(const std::vector<qint64>& totals) {
    const std::size_t n = totals.size();
    if (n <= std::size_t(kProgressPoints)) {
        return totals;
    }
    std::vector<qint64> points;
    points.reserve(kProgressPoints);
    for (std::size_t b = 0; b < std::size_t(kProgressPoints); ++b) {
        // Each run ends where the next begins, so no game is skipped or counted twice. With 100
        // games the first runs are [0, 2), [2, 5) and [5, 7). There are more games than points
        // here, so no run is empty.
        const std::size_t from = b * n / kProgressPoints;
        const std::size_t to = (b + 1) * n / kProgressPoints;
        std::vector<qint64> run(totals.begin() + std::ptrdiff_t(from),
                                totals.begin() + std::ptrdiff_t(to));
        // Only the copy of the run is sorted, as quantile needs; totals keeps its order in time
        // for the later runs.
        std::sort(run.begin(), run.end());
        points.push_back(quantile(run, 0.5));
    }
    return points;
}

} // namespace

bool reportTextLess(const QString& a, const QString& b) {
    const int order = reportCollator().compare(a, b);
    // Texts the collator holds equal, such as two that differ only in case, are ordered by their
    // code units. Different texts therefore never tie, which keeps the order repeatable and the
    // pupils of one class next to each other.
    return order != 0 ? order < 0 : a < b;
}

// The values must already be in ascending order; this is not checked. The empty case has to return
// first, since size() - 1 would wrap around.
qint64 quantile(const std::vector<qint64>& sorted, double p) {
    if (sorted.empty()) {
        return 0;
    }
    // h is a fractional position in the list. For 100, 200, 300, 500 and p = 0.25 it is 0.75,
    // between the first two values, and the result is 175. A p outside 0..1 is clamped.
    const double h = double(sorted.size() - 1) * std::clamp(p, 0.0, 1.0);
    const auto below = std::size_t(std::floor(h));
    // At p = 1, or with a single value, there is no next element, so the last one is used for both
    // ends.
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    const double value =
        double(sorted[below]) + (h - double(below)) * double(sorted[above] - sorted[below]);
    return std::llround(value);
}

// Takes its own copy to sort, so callers may pass values in any order. No values give a Spread of
// zeros.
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
                        QDate today, TaskList tasks) {
    ReportTally tally(filter, today, tasks);
    for (const HistoryRecord& record : records) {
        tally.add(record);
    }
    return tally.finish();
}

void ReportTally::Hundredths::push_back(qint64 value) {
    // The narrow store takes 0 to 4294967295. The first value outside that range, negative ones
    // included, moves everything kept so far to the wide store in the same order, and later values
    // follow it there.
    if (!wide_ && value >= 0 && value <= qint64(std::numeric_limits<quint32>::max())) {
        narrowValues_.push_back(quint32(value));
        return;
    }
    if (!wide_) {
        wide_ = true;
        wideValues_.assign(narrowValues_.begin(), narrowValues_.end());
        narrowValues_ = {};
    }
    wideValues_.push_back(value);
}

std::vector<qint64> ReportTally::Hundredths::take() {
    std::vector<qint64> values =
        wide_ ? std::move(wideValues_)
              : std::vector<qint64>(narrowValues_.begin(), narrowValues_.end());
    narrowValues_ = {};
    wideValues_ = {};
    // Back to the narrow form, so the emptied store can be filled again from the start.
    wide_ = false;
    return values;
}

ReportTally::ReportTally(HistoryFilter filter, QDate today, TaskList tasks)
    : filter_(std::move(filter)), today_(today) {
    // Must be set before the first game: tallyClass sizes the per-task stores of a new class from
    // this list.
    summary_.tasks.assign(tasks.begin(), tasks.end());
}

void ReportTally::add(const HistoryRecord& r) {
    // A game without a valid time has no place in the order played, so it is left out of every
    // count, just like one the filter rejects.
    if (!r.playedAt.isValid() || !filter_.matches(r)) {
        return;
    }
    // read_ goes up for accepted games only. It settles equal instants: of two games in the same
    // millisecond, the one added later counts as the later game.
    const Order order{r.playedAt.toMSecsSinceEpoch(), read_++};
    tallyGame(r, order);
    tallyClass(r);
    tallyPupil(r, order);
}

// The counts of the whole: the games, the days they span, the computers, today's games.
void ReportTally::tallyGame(const HistoryRecord& r, const Order& order) {
    ReportSummary& summary = summary_;
    ++summary.games;
    const QDate day = r.playedAt.date();
    if (!summary.firstDay.isValid() || day < summary.firstDay) {
        summary.firstDay = day;
    }
    if (!summary.lastDay.isValid() || day > summary.lastDay) {
        summary.lastDay = day;
    }
    ++computers_[r.computer];
    if (day == today_) {
        ++summary.todayGames;
        todayGames_.emplace_back(order, r);
        // Only the newest are shown: the rest are let go as they pile up.
        if (todayGames_.size() >= 2 * std::size_t(kTodayRows)) {
            // Trimming waits for twice kTodayRows, so its cost is spread over many games.
            // nth_element moves the newest kTodayRows to the front, unsorted; finishToday sorts
            // them. A dropped game already has that many newer ones, so it could not return to the
            // list.
            std::nth_element(todayGames_.begin(), todayGames_.begin() + kTodayRows,
                             todayGames_.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            todayGames_.resize(std::size_t(kTodayRows));
        }
    }
}

// The game's class: its totals by mouse and by touch, each task's time and wrong moves.
void ReportTally::tallyClass(const HistoryRecord& r) {
    auto c = classIndex_.constFind(r.classText);
    if (c == classIndex_.constEnd()) {
        // The index stores a position, not a pointer, because classes_ may move its elements as it
        // grows. The position is taken before the push_back below, when size() is still the new
        // element's place.
        c = classIndex_.insert(r.classText, classes_.size());
        const std::size_t tasks = summary_.tasks.size();
        classes_.push_back(Class{
            r.classText, 0, std::vector<Hundredths>(tasks), std::vector<qint64>(tasks), {}, {}});
    }
    Class& cls = classes_[*c];
    ++cls.games;
    (r.byTouch ? cls.touchTotals : cls.mouseTotals).push_back(r.total);
    for (std::size_t t = 0; t < cls.times.size(); ++t) {
        // A record with fewer entries than there are tasks counts as 0 for the rest, and surplus
        // entries are ignored. Each task thus holds one time per game of the class.
        cls.times[t].push_back(t < r.taskTimes.size() ? r.taskTimes[t] : 0);
        cls.wrongMoves[t] += t < r.wrongMoves.size() ? r.wrongMoves[t] : 0;
    }
}

// The game's pupil (a name in a class): the best, the first and the last total, each game.
void ReportTally::tallyPupil(const HistoryRecord& r, const Order& order) {
    const QDate day = r.playedAt.date();
    // The key is compared exactly, so the same name in two classes, or spelled with different
    // case, makes separate pupils.
    const std::pair<QString, QString> key{r.classText, r.name};
    auto p = pupilIndex_.constFind(key);
    if (p == pupilIndex_.constEnd()) {
        p = pupilIndex_.insert(key, pupils_.size());
        Pupil pupil;
        pupil.summary.classText = r.classText;
        pupil.summary.name = r.name;
        pupil.summary.best = r.total;
        pupil.summary.first = r.total;
        pupil.summary.last = r.total;
        pupil.summary.lastDay = day;
        pupil.first = order;
        pupil.last = order;
        pupils_.push_back(std::move(pupil));
    }
    Pupil& pupil = pupils_[*p];
    ++pupil.summary.games;
    pupil.summary.best = std::min(pupil.summary.best, r.total);
    // Played earlier than the first so far, or (in the file's order among equal instants) not
    // earlier than the last.
    if (order < pupil.first) {
        // Games need not arrive in time order. If instant 500 with total 3000 is read before
        // instant 200 with total 4000, first becomes 4000 and last stays 3000, so change() is
        // -1000. A pupil's opening game equals both bounds and changes neither.
        pupil.first = order;
        pupil.summary.first = r.total;
    }
    if (order > pupil.last) {
        pupil.last = order;
        pupil.summary.last = r.total;
        pupil.summary.lastDay = day;
    }
    pupil.instants.push_back(order.first);
    pupil.totals.push_back(r.total);
}

ReportSummary ReportTally::finish() {
    ReportSummary summary = std::move(summary_);
    // The tally starts over with the same tasks, filter and day, so games added after finish go
    // into a new summary.
    summary_ = ReportSummary();
    summary_.tasks = summary.tasks;
    finishToday(summary);
    finishComputers(summary);
    finishPupils(summary);
    finishClasses(summary);
    // The positions stored here refer to vectors that are empty by now; left in place, a later
    // game of a known class or pupil would index past the end.
    classIndex_.clear();
    pupilIndex_.clear();
    return summary;
}

// Today's games, newest first.
void ReportTally::finishToday(ReportSummary& summary) {
    std::sort(todayGames_.begin(), todayGames_.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    // Between trims the list can hold up to 2 * kTodayRows - 1 games, so the limit is applied
    // again after sorting.
    for (std::size_t i = 0; i < todayGames_.size() && i < std::size_t(kTodayRows); ++i) {
        summary.today.push_back(std::move(todayGames_[i].second));
    }
    todayGames_.clear();
}

// The computers, most games first.
void ReportTally::finishComputers(ReportSummary& summary) {
    for (auto it = computers_.constBegin(); it != computers_.constEnd(); ++it) {
        summary.computers.push_back(ComputerCount{it.key(), it.value()});
    }
    // A QHash is walked in no fixed order, so without this sort the list could differ between
    // runs.
    std::sort(summary.computers.begin(), summary.computers.end(),
              [](const ComputerCount& a, const ComputerCount& b) {
                  if (a.games != b.games) {
                      return a.games > b.games;
                  }
                  return reportTextLess(a.computer, b.computer);
              });
    computers_.clear();
}

// Each pupil's progress (the totals in the order played, the file's order among equal
// instants); the pupils by class, then by name.
void ReportTally::finishPupils(ReportSummary& summary) {
    for (Pupil& pupil : pupils_) {
        std::vector<std::pair<qint64, qint64>> played(pupil.instants.size());
        for (std::size_t i = 0; i < played.size(); ++i) {
            played[i] = {pupil.instants[i], pupil.totals[i]};
        }
        pupil.instants = {};
        pupil.totals.take();
        // Only the instants are compared; the stable sort is what leaves games of the same instant
        // in the order they were added.
        std::stable_sort(played.begin(), played.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<qint64> totals;
        totals.reserve(played.size());
        for (const auto& [instant, total] : played) {
            totals.push_back(total);
        }
        pupil.summary.progress = progressOf(totals);
    }
    std::vector<std::size_t> pupilOrder(pupils_.size());
    std::iota(pupilOrder.begin(), pupilOrder.end(), std::size_t(0));
    // Positions are sorted rather than the pupils, and the summaries are moved out only
    // afterwards, since the comparison still reads them.
    std::sort(pupilOrder.begin(), pupilOrder.end(), [&](std::size_t a, std::size_t b) {
        const PupilSummary& x = pupils_[a].summary;
        const PupilSummary& y = pupils_[b].summary;
        if (x.classText != y.classText) {
            return classLess(x.classText, y.classText);
        }
        return reportTextLess(x.name, y.name);
    });
    summary.pupils.reserve(pupils_.size());
    for (std::size_t p : pupilOrder) {
        summary.pupils.push_back(std::move(pupils_[p].summary));
    }
    pupils_.clear();
}

// The classes in the pupils' order of classes, each with its spreads and its pupils' ranking
// (summary.pupils is in its final order already).
void ReportTally::finishClasses(ReportSummary& summary) {
    std::vector<std::size_t> classOrder(classes_.size());
    std::iota(classOrder.begin(), classOrder.end(), std::size_t(0));
    std::sort(classOrder.begin(), classOrder.end(), [&](std::size_t a, std::size_t b) {
        return classLess(classes_[a].classText, classes_[b].classText);
    });
    // One cursor runs through all the classes. That works only because pupils and classes are
    // sorted by the same classLess; with differing orders the loop below would stop early and
    // leave rankings empty.
    std::size_t nextPupil = 0;
    for (std::size_t c : classOrder) {
        ClassSummary cls = classSummary(classes_[c]);
        // The class's pupils follow each other in summary.pupils.
        while (nextPupil < summary.pupils.size() &&
               summary.pupils[nextPupil].classText == cls.classText) {
            cls.ranking.push_back(nextPupil++);
        }
        // The indexes enter in name order, and the stable sort keeps that order among equal best
        // times.
        std::stable_sort(cls.ranking.begin(), cls.ranking.end(), [&](std::size_t a, std::size_t b) {
            return summary.pupils[a].best < summary.pupils[b].best;
        });
        for (std::size_t k = 0; k < cls.ranking.size(); ++k) {
            const bool tie = k > 0 && summary.pupils[cls.ranking[k]].best ==
                                          summary.pupils[cls.ranking[k - 1]].best;
            // Best times 5000, 5000, 5200 give places 1, 1, 3: a shared place uses up the ones
            // after it.
            cls.places.push_back(tie ? cls.places.back() : int(k) + 1);
        }
        summary.classes.push_back(std::move(cls));
    }
    classes_.clear();
}

// A class's numbers: its games, the median totals by mouse and by touch, each task's spread and
// wrong moves a game, and the task that takes it longest.
ClassSummary ReportTally::classSummary(Class& tallied) {
    ClassSummary cls;
    cls.classText = tallied.classText;
    cls.games = tallied.games;
    cls.touchGames = int(tallied.touchTotals.size());
    // A class without games of one kind gets a median of 0 for it; touchGames and games tell that
    // apart from a real time.
    cls.mouseMedian = spreadOf(tallied.mouseTotals.take()).median;
    cls.touchMedian = spreadOf(tallied.touchTotals.take()).median;
    for (std::size_t t = 0; t < tallied.times.size(); ++t) {
        cls.tasks.push_back(spreadOf(tallied.times[t].take()));
        cls.wrongMoves.push_back(
            cls.games == 0 ? 0.0 : double(tallied.wrongMoves[t]) / double(cls.games));
        // The comparison is strict, so the earliest task wins a tie: medians 900, 1500, 1500 give
        // task 1. The spread of t must be pushed first, because at t = 0 the entry is compared
        // with itself.
        if (cls.tasks[t].median > cls.tasks[std::size_t(cls.slowestTask)].median) {
            cls.slowestTask = int(t);
        }
    }
    return cls;
}

} // namespace tik
