// The command line: the game with no arguments, the teacher's list (--list, --list --csv, by
// class with --class), the games' history (--history, filtered, as a table or the CSV), the check
// of where the games go (--check), the teacher's report (--report), --help and --version.
#pragma once

#include "program/report_command.h"
#include "results/history_format.h"
#include "results/score_places.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <memory>

namespace tik {

struct CommandLine {
    enum class Action { Play, List, Check, Help, Version, Wrong, History, Report };
    Action action = Action::Play;
    bool csv = false; // with List: comma-separated values instead of aligned text; with History:
                      // the history's own CSV
    QString problem;  // with Wrong: the one line that says what is wrong
    // With List (its class only), History and Report: what the games are narrowed to.
    HistoryFilter filter{};
    // With Report: the file the page goes to; empty: the cache folder, and the page is opened.
    QString reportFile{};
};

// The arguments after the program's name. Every argument but the known options is wrong; so is
// --csv without --list or --history, --class without --list, --history or --report, --since,
// --until and --name without --history or --report, an option given twice with a value, a date
// that is not YYYY-MM-DD, and two of --list, --history, --report and --check. A value follows its
// option (--class 5A) or stands after "=" (--class=5A). --report takes the page's file as the
// argument after it, when that is no option (--report sayfa.html), or after "=".
CommandLine parseCommandLine(const QStringList& arguments);

// The program's version ("1.0.0").
QString programVersion();

// A text read from a file, safe to print on a terminal: every control or format character (an
// escape sequence, a line break, a direction override) becomes "?".
QString printableText(const QString& text);

// The history as an aligned table for a terminal, a line a game in file order, each line ending
// in LF: the history's columns, the times as the list shows them (`TimeDigits::text`), every text
// through printableText().
QString historyTable(const std::vector<HistoryRecord>& records);

// The same table made as the records are read: each record's fields are set aside in a
// temporary file (in memory only when none can be made) while the columns' widths are found,
// then the table is written out from there. Never holds the records. A time and a wrong-move
// column for each of `tasks`.
class HistoryTableWriter {
public:
    explicit HistoryTableWriter(TaskList tasks = gameTasks());
    ~HistoryTableWriter();
    HistoryTableWriter(const HistoryTableWriter&) = delete;
    HistoryTableWriter& operator=(const HistoryTableWriter&) = delete;
    void add(const HistoryRecord& record);
    void write(QTextStream& out);

private:
    struct Spool;
    std::unique_ptr<Spool> spool_;
    QStringList heading_;
    QList<qsizetype> widths_;
};

// The history as its own CSV (historyHeader() and one historyLine() a game); for a terminal
// (`terminal`), every text field through printableText() first.
QByteArray historyCsv(const std::vector<HistoryRecord>& records, bool terminal);

// The same CSV written to `out` as the records are read: the header at once, then each record's
// line (its bytes as they stand in the file when they are exactly its historyLine()), a batch at
// a time.
class HistoryCsvWriter {
public:
    HistoryCsvWriter(QTextStream& out, bool terminal, TaskList tasks = gameTasks());
    ~HistoryCsvWriter();
    HistoryCsvWriter(const HistoryCsvWriter&) = delete;
    HistoryCsvWriter& operator=(const HistoryCsvWriter&) = delete;
    void add(const HistoryRecord& record, const HistoryLine& line);
    void flush();

private:
    QTextStream& out_;
    bool terminal_;
    QByteArray batch_;
};

// The best list in its ranked order, as aligned text lines ("Sıra", "Ad", "Süre" and one line a
// record), each ending in LF; the time as the stopwatch's digits show it (`TimeDigits::text`).
QString listText(const ScoreList& records);

// The same list as CSV (RFC 4180): a header line, then rank, name and time; every line ends in
// CR LF; a field with a comma, a double quote, a line break or a space at either end is quoted,
// its double quotes doubled.
QString listCsv(const ScoreList& records);

// Either of the two, written line by line to `out` (the list is never held whole as text).
void writeList(QTextStream& out, ScoreList records, bool csv);

// What --check prints: the setting file and what was read from it (or why it cannot be used),
// the classes it turns on (and what of them it ignored), each place in order with whether it
// can take a game now, and last the place the next game goes to. Lines end in LF.
QString checkText(const QString& settingFile, const LabSetting& setting,
                  const ClassSetting& classes, const std::vector<PlaceProbe>& places);

QString helpText();
QString versionText();

// Carries out every action but Play: the list from the score files (a class's from the history),
// the history, the check of their places (ScoreFiles::probe()), help or version on `out`;
// the report (runReport(), for today, opened with `open`); the problem of a wrong command line on
// `err`. Returns the exit status: 0, 2 when wrong, 1 when the report could not be written or
// opened. `terminal`: `out` is a terminal (see historyCsv()).
int runCommand(const CommandLine& command, const ScoreFiles& scoreFiles, QTextStream& out,
               QTextStream& err, bool terminal = false, const PageOpener& open = {});

} // namespace tik
