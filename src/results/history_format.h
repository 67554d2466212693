// The games' history "oyunlar.csv": every finished game, one a line, for a spreadsheet, the
// teacher's list and the teacher's report. UTF-8 (a byte-order mark when the file is created),
// CR LF, fields between semicolons, quoted as RFC 4180 says. Pure functions over bytes: nothing
// here touches a file.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace tik {

inline const QString kHistoryName = QStringLiteral("oyunlar.csv");

// The timed tasks of a game, in the order the history's columns give them: click, double-click,
// digits, colours.
inline constexpr int kHistoryTasks = 4;

// One finished game.
struct HistoryRecord {
    QDateTime playedAt; // local time with its offset from UTC, to the second
    QString name;       // as typed
    QString classText;  // empty when classes are off
    QString account;    // the login account
    QString computer;   // the computer's name
    qint64 total = 0;   // the Score, in hundredths
    // Hundredths per task; they add up to `total` exactly.
    std::array<qint64, kHistoryTasks> taskTimes{};
    // Out-of-order clicks, out-of-order double-clicks, presses beyond the fewest that sort the
    // digits, drops on a frame of another colour.
    std::array<int, kHistoryTasks> wrongMoves{};
    QString version;
    bool operator==(const HistoryRecord& other) const = default;
};

// The start of a new history file: the byte-order mark and the header line, CR LF.
QByteArray historyHeader();
// The bytes of one record: one line, CR LF.
QByteArray historyLine(const HistoryRecord& record);
// Every record of a history file's contents, in file order: the header and any line that does
// not read as a whole record are skipped, never fatal.
std::vector<HistoryRecord> parseHistory(QByteArrayView bytes);

// What the teacher's list and report narrow the history to; an empty field narrows nothing.
struct HistoryFilter {
    QString classText;          // exactly this class
    QString name;               // exactly this name
    std::optional<QDate> since; // played on this local day or later
    std::optional<QDate> until; // played on this local day or earlier
    bool matches(const HistoryRecord& record) const;
};

} // namespace tik
