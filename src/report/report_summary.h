// What the teacher's report shows, as numbers: the games narrowed to the teacher's choice, the
// period and the computers, today's games, each class's ranking and where its time goes, each
// pupil's progress. Pure functions over history records: nothing here touches a file or a clock.
#pragma once

#include "storage/history_format.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <array>
#include <utility>
#include <vector>

namespace tik {

// The value below which a share `p` (0..1) of the sorted values lies, linearly interpolated
// between the two nearest values and rounded to the nearest hundredth (halves away from zero).
// Empty: 0.
qint64 quantile(const std::vector<qint64>& sorted, double p);

// How the times of one task spread over a set of games (hundredths).
struct Spread {
    qint64 fastest = 0;
    qint64 tenth = 0;   // a tenth of the games were faster
    qint64 quarter = 0; // a quarter of the games were faster
    qint64 median = 0;  // half of the games were faster
    qint64 threeQuarters = 0;
    qint64 ninetieth = 0; // nine tenths of the games were faster
    qint64 slowest = 0;
    bool operator==(const Spread& other) const = default;
};
Spread spreadOf(std::vector<qint64> values);

// One pupil: a name within a class, over the pupil's games in the order they were played.
struct PupilSummary {
    QString classText;
    QString name;
    int games = 0;
    qint64 best = 0;
    qint64 first = 0; // the first game's total
    qint64 last = 0;  // the last game's total
    QDate lastDay;    // the day of the last game
    qint64 change() const { return last - first; }
    // The totals for the progress chart, oldest first: every game while there are at most
    // kProgressPoints, otherwise the games cut into kProgressPoints runs of (nearly) equal length
    // in the order played, each run drawn as its median.
    std::vector<qint64> progress;
};
inline constexpr int kProgressPoints = 40;

// One class (the empty class text: games played with classes off).
struct ClassSummary {
    QString classText;
    int games = 0;
    // Per task, in the order of ReportSummary::tasks.
    std::vector<Spread> tasks;
    // Wrong moves a game, on average, per task.
    std::vector<double> wrongMoves;
    // The task with the largest median time, where the class spends its time.
    int slowestTask = 0;
    // The games played by touch ("Giriş" dokunmatik) and the median total of each kind: the
    // board's games apart from the mouse's.
    int touchGames = 0;
    qint64 mouseMedian = 0;
    qint64 touchMedian = 0;
    // Indexes into ReportSummary::pupils: the class's pupils, best time first (ties by name).
    std::vector<std::size_t> ranking;
    // Each pupil's place in the ranking, in the same order: equal best times share a place.
    std::vector<int> places;
};

// One computer the games came from, with its number of games.
struct ComputerCount {
    QString computer;
    int games = 0;
    bool operator==(const ComputerCount& other) const = default;
};

struct ReportSummary {
    std::vector<TaskDescription> tasks;   // the tasks the games were summed for, in order
    int games = 0;                        // games within the filter
    QDate firstDay;                       // the day of the first of them (null when there are none)
    QDate lastDay;                        // the day of the last of them
    std::vector<ComputerCount> computers; // most games first, ties by name
    // Today's games, newest first; at most kTodayRows of them, todayGames counts them all.
    std::vector<HistoryRecord> today;
    int todayGames = 0;
    // Classes in order of their text (numbers as numbers, Turkish letters), the empty class last.
    std::vector<ClassSummary> classes;
    // Pupils by class (in the classes' order), then by name.
    std::vector<PupilSummary> pupils;
    // Lines of the history that could not be read and were skipped (the reader counts them).
    qint64 damagedLines = 0;
};
inline constexpr int kTodayRows = 1000;

// The summary of the games of `tasks` that `filter` lets through, with `today` the day "today"
// shows.
ReportSummary summarize(const std::vector<HistoryRecord>& records, const HistoryFilter& filter,
                        QDate today, TaskList tasks = gameTasks());

// The same summary made a game at a time, as the history is read, in file order: it keeps what
// the summary needs and never the games themselves: each class's task times and wrong moves,
// each pupil's totals with the instants they were played (about 32 bytes a game), today's newest
// games.
class ReportTally {
public:
    ReportTally(HistoryFilter filter, QDate today, TaskList tasks = gameTasks());
    void add(const HistoryRecord& record);
    ReportSummary finish();

private:
    // Where a game stands in the order played: its instant, then its place in the file.
    using Order = std::pair<qint64, qint64>;
    // Hundredths kept a game at a time: four bytes each while every one fits (any game really
    // played), eight once one does not.
    class Hundredths {
    public:
        void push_back(qint64 value);
        std::size_t size() const { return wide_ ? wideValues_.size() : narrowValues_.size(); }
        qint64 operator[](std::size_t i) const {
            return wide_ ? wideValues_[i] : qint64(narrowValues_[i]);
        }
        // The values, in the order kept; the store is left empty.
        std::vector<qint64> take();

    private:
        bool wide_ = false;
        std::vector<quint32> narrowValues_;
        std::vector<qint64> wideValues_;
    };
    struct Class {
        QString classText;
        int games = 0;
        std::vector<Hundredths> times;  // per task
        std::vector<qint64> wrongMoves; // per task
        Hundredths mouseTotals;
        Hundredths touchTotals;
    };
    struct Pupil {
        PupilSummary summary;
        Order first;
        Order last;
        // Each game's instant and total, in file order.
        std::vector<qint64> instants;
        Hundredths totals;
    };
    void tallyGame(const HistoryRecord& r, const Order& order);
    void tallyClass(const HistoryRecord& r);
    void tallyPupil(const HistoryRecord& r, const Order& order);
    void finishToday(ReportSummary& summary);
    void finishComputers(ReportSummary& summary);
    void finishPupils(ReportSummary& summary);
    void finishClasses(ReportSummary& summary);
    static ClassSummary classSummary(Class& tallied);

    HistoryFilter filter_;
    QDate today_;
    qint64 read_ = 0;
    ReportSummary summary_;
    QHash<QString, int> computers_;
    std::vector<std::pair<Order, HistoryRecord>> todayGames_;
    QHash<QString, std::size_t> classIndex_;
    std::vector<Class> classes_;
    QHash<std::pair<QString, QString>, std::size_t> pupilIndex_;
    std::vector<Pupil> pupils_;
};

// The order of the report's texts: Turkish letters in their place, numbers by their value.
bool reportTextLess(const QString& a, const QString& b);

} // namespace tik
