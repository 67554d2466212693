// The games' history "oyunlar.csv": every finished game, one a line, for a spreadsheet, the
// teacher's list and the teacher's report. UTF-8 (a byte-order mark when the file is created),
// CR LF, fields between semicolons, quoted as RFC 4180 says. Pure functions over bytes: nothing
// here touches a file.
#pragma once

#include "rules/tasks.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tik {

inline const QString kHistoryName = QStringLiteral("oyunlar.csv");

// The history's fields for a game of these tasks as the first history had them: the date, name,
// class, account, computer and total, then each task's time, then each task's wrong moves, then
// the version.
constexpr qsizetype historyFirstFieldCount(TaskList tasks) {
    return 6 + 2 * qsizetype(tasks.size()) + 1;
}
// The columns added after the version since, in the order they were added: a line that an older
// program wrote ends after any number of them, and a column it lacks reads as that column's first
// value. The reader finds every column by its title in the header (see HistoryParser).
inline constexpr std::string_view kHistoryLaterColumns[] = {"Giriş", "Renk yardımı"};
// The fields a line is written with: the first ones and every later column.
constexpr qsizetype historyFieldCount(TaskList tasks) {
    return historyFirstFieldCount(tasks) + qsizetype(std::size(kHistoryLaterColumns));
}
// "Giriş": how the game was played: with the mouse, or by touch (some input on a task by a
// finger).
inline constexpr std::string_view kInputMouse = "fare";
inline constexpr std::string_view kInputTouch = "dokunmatik";
// "Renk yardımı": whether the colour task showed its symbols (the teacher's ColourHelp=).
inline constexpr std::string_view kColourHelpOn = "evet";
inline constexpr std::string_view kColourHelpOff = "hayır";

// One finished game.
struct HistoryRecord {
    QDateTime playedAt; // local time with its offset from UTC, to the second
    QString name;       // as typed
    QString classText;  // empty when classes are off
    QString account;    // the login account
    QString computer;   // the computer's name
    qint64 total = 0;   // the Score, in hundredths
    // Hundredths per task, in the order of the tasks the record is for (the game's, unless
    // made for others); they add up to `total` exactly.
    std::vector<qint64> taskTimes = std::vector<qint64>(gameTasks().size());
    // Wrong moves per task, in the same order: for the game's, out-of-order clicks,
    // out-of-order double-clicks, presses beyond the fewest that sort the digits, drops on a
    // frame of another colour.
    std::vector<int> wrongMoves = std::vector<int>(gameTasks().size());
    QString version;
    bool byTouch = false;    // "Giriş": dokunmatik, rather than fare
    bool colourHelp = false; // the colour task showed its symbols; false for older lines
    bool operator==(const HistoryRecord& other) const = default;
};

// What the teacher's list and report narrow the history to; an empty field narrows nothing.
struct HistoryFilter {
    QString classText;          // exactly this class
    QString name;               // exactly this name
    std::optional<QDate> since; // played on this local day or later
    std::optional<QDate> until; // played on this local day or earlier
    bool matches(const HistoryRecord& record) const;
};

// The start of a new history file: the byte-order mark and the header line, CR LF; a time and a
// wrong-move column a task, titled from its description; the later columns last.
QByteArray historyHeader(TaskList tasks = gameTasks());
// The bytes of one record: one line, CR LF; a time and a wrong-move count for each task the
// record is for.
QByteArray historyLine(const HistoryRecord& record);
// Every record of a history file's contents, in file order, read as HistoryParser reads them: the
// header and any line that does not read as a whole record are skipped, never fatal.
std::vector<HistoryRecord> parseHistory(QByteArrayView bytes, TaskList tasks = gameTasks());

// One record's line as the file holds it, its line end included.
struct HistoryLine {
    QByteArrayView bytes;
    // The bytes are exactly historyLine() of the record (only worked out when the reader was
    // asked to, see HistoryParser::Lines): they may be copied as they stand.
    bool asWritten = false;
};

// The history's reader, fed its bytes a piece at a time from any source: every record that
// `filter` lets through goes to `take` as soon as its line is whole, in file order.
//
// A record is one line: it ends at the line's end (CR LF, LF or a lone CR), whatever its quotes
// (the program never writes a line break into a field), so a stray quote spoils its own line
// and no other. The columns are found by their titles in the last header line read ("Tarih;..."):
// a column the program does not know (a newer program's) is passed over, one the header lacks (an
// older program's) reads as nothing (an empty text, no wrong moves, the first value of a later
// column); the date, the name, the total and each task's time every line has. Without a header, and
// under a header that starts as today's does, the fields are today's in today's order, and a line
// may end after the version. A line that today's program appended under another header is read as
// today's when it does not read by that header. A line that is neither empty, a header nor a whole
// record is skipped and counted (damaged()). Keeps only the line being read; a line longer than any
// the program writes (a megabyte) is skipped without being kept.
class HistoryParser {
public:
    using Take = std::function<void(const HistoryRecord& record, const HistoryLine& line)>;
    // What the consumer does with each record's line: nothing (HistoryLine::asWritten stays
    // false), wants to know whether it is as written (Checked), or copies it when it is and
    // needs the record only otherwise (Copied: a line that is as written comes with an empty
    // record, and the record is never made).
    enum class Lines { Ignored, Checked, Copied };
    explicit HistoryParser(Take take, HistoryFilter filter = {}, Lines lines = Lines::Ignored,
                           TaskList tasks = gameTasks());
    ~HistoryParser();
    HistoryParser(const HistoryParser&) = delete;
    HistoryParser& operator=(const HistoryParser&) = delete;
    void feed(QByteArrayView piece);
    // The bytes are over: a last line without its line end is whole.
    void finish();
    // The lines skipped so far because they are no whole record (not the header, not empty
    // lines), whether or not the filter would have let them through.
    qint64 damaged() const;

private:
    struct Reader;
    void keep(QByteArrayView bytes);
    std::unique_ptr<Reader> reader_;
    QByteArray pending_;    // the line not yet ended
    bool skipping_ = false; // a line too long is being passed over
};

} // namespace tik
