// The seeded history of the benchmarks: GAMES games of 24 classes of 28 pupils, played on the
// school days from September to the middle of December, on 30 computers; each pupil a little
// faster as the weeks go by, each class slowest at a task of its own. The Turkish mix: 30 classes
// (grades 5 to 10, sections A, B, C, Ç, Ş), each pupil with a first name and a surname, nearly all
// with Turkish letters.
#pragma once

#include "storage/history_format.h"

#include <QDate>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

namespace bench {

inline constexpr int kClasses = 24;
inline constexpr int kPupilsPerClass = 28;
inline constexpr int kComputers = 30;
inline const QDate kFirstDay(2026, 9, 1);
inline const QDate kToday(2026, 12, 14);

// The school days from kFirstDay to kToday.
inline std::vector<QDate> schoolDays() {
    std::vector<QDate> days;
    for (QDate d = kFirstDay; d <= kToday; d = d.addDays(1)) {
        if (d.dayOfWeek() <= 5) {
            days.push_back(d);
        }
    }
    return days;
}

// Which games: the report's (24 classes, short names), or the Turkish mix.
enum class Mix { Report, Turkish };

// Each game in the order played, given to `take`.
inline void eachGame(int games, const std::function<void(const tik::HistoryRecord&)>& take,
                     Mix mix = Mix::Report) {
    static const QStringList names = {
        "Ali",    "Ayşe",  "Can",  "Çiğdem", "Deniz", "Ece",   "Efe",   "Elif",  "Emre", "Fatma",
        "Gökhan", "Hülya", "İrem", "Kaan",   "Kerem", "Leyla", "Mert",  "Nazlı", "Oğuz", "Özge",
        "Rüya",   "Selin", "Şule", "Tuna",   "Ümit",  "Yusuf", "Zehra", "Zeynep"};
    static const QStringList surnames = {"Öztürk", "Şahin",   "Çelik",  "Yıldız", "Yılmaz",
                                         "Aydın",  "Özdemir", "Arslan", "Doğan",  "Kılıç",
                                         "Çetin",  "Koç",     "Şimşek", "Güneş",  "Erdoğan",
                                         "Kaçar",  "Uğur",    "Işık",   "Gündüz", "Çağlayan"};
    static const QStringList sections = {"A", "B", "C", "Ç", "Ş"};
    const bool turkish = mix == Mix::Turkish;
    const int classes = turkish ? 30 : kClasses;
    std::mt19937 random(20261214);
    const std::vector<QDate> days = schoolDays();
    std::uniform_int_distribution<int> pupilOf(0, classes * kPupilsPerClass - 1);
    std::uniform_int_distribution<int> wrongOf(0, 3);
    std::normal_distribution<double> noise(1.0, 0.15);
    for (int i = 0; i < games; ++i) {
        const std::size_t day = std::size_t(i) * days.size() / std::size_t(games);
        const int second =
            8 * 3600 + 1800 +
            int(std::int64_t(i) * 7 * 3600 * std::int64_t(days.size()) / games % (7 * 3600));
        const int pupil = pupilOf(random);
        const int classIndex = pupil / kPupilsPerClass;
        tik::HistoryRecord r;
        r.playedAt = QDateTime(days[day], QTime(0, 0).addSecs(second), Qt::OffsetFromUTC, 3 * 3600);
        if (turkish) {
            r.classText =
                QStringLiteral("%1-%2").arg(5 + classIndex / 5).arg(sections[classIndex % 5]);
            r.name = names[pupil % kPupilsPerClass] + QLatin1Char(' ') +
                     surnames[(pupil * 7) % surnames.size()];
        } else {
            r.classText =
                QStringLiteral("%1-%2").arg(5 + classIndex / 4).arg(QChar(u'A' + classIndex % 4));
            r.name = names[pupil % kPupilsPerClass] +
                     QStringLiteral(" %1").arg(QChar(u'A' + (pupil * 7) % 26));
        }
        r.account = QStringLiteral("ogr%1").arg(pupil);
        r.computer =
            QStringLiteral("lab-pc-%1").arg(pupil % kComputers + 1, 2, 10, QLatin1Char('0'));
        const double progress = 1.0 - 0.3 * double(day) / double(days.size());
        r.total = 0;
        const int tasks = int(tik::gameTasks().size());
        for (int t = 0; t < tasks; ++t) {
            const double base =
                (t == classIndex % tasks ? 2200.0 : 1300.0) * (0.8 + 0.02 * (pupil % 20));
            const qint64 time = std::max<qint64>(300, qint64(base * progress * noise(random)));
            r.taskTimes[std::size_t(t)] = time;
            r.wrongMoves[std::size_t(t)] = wrongOf(random) == 0 ? wrongOf(random) : 0;
            r.total += time;
        }
        r.version = QStringLiteral("1.0.0");
        take(r);
    }
}

// The history file's bytes.
inline QByteArray historyBytes(int games) {
    QByteArray bytes = tik::historyHeader();
    bytes.reserve(qsizetype(games) * 110);
    eachGame(games, [&](const tik::HistoryRecord& r) { bytes += tik::historyLine(r); });
    return bytes;
}

} // namespace bench
