// The teacher's lists as text: the best list (aligned, or CSV), the games' history (an aligned
// table, or its own CSV), each written as the records are read, and what a terminal may be shown.
#pragma once

#include "storage/history_format.h"
#include "storage/score_places.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <memory>

namespace tik {

// A text read from a file, safe to print on a terminal: every control or format character (an
// escape sequence, a line break, a direction override) becomes "?".
QString printableText(const QString& text);

// The most characters of a text from the file (a name, a class, an account, a computer, a version)
// a cell of the history's table shows; a longer one is cut there, with "…" after it.
inline constexpr qsizetype kHistoryCellLength = 40;

// The history as an aligned table for a terminal, a line a game in file order, each line ending
// in LF: the history's columns, the times as the list shows them (`TimeDigits::text`), every text
// through printableText() and cut at kHistoryCellLength characters. It is made as the records are
// read: each record's fields are set aside in a temporary file (in memory only when none can be
// made) while the columns' widths are found, then the table is written out from there. Never holds
// the records. A time and a wrong-move column for each of `tasks`.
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

// The history as its own CSV (historyHeader() and one historyLine() a game; for a terminal,
// every text field through printableText() first), written to `out` as the records are read: the
// header at once, then each record's line (its bytes as they stand in the file when they are
// exactly its historyLine()), a batch at a time.
class HistoryCsvWriter {
public:
    HistoryCsvWriter(QTextStream& out, bool terminal, TaskList tasks = gameTasks());
    ~HistoryCsvWriter();
    HistoryCsvWriter(const HistoryCsvWriter&) = delete;
    HistoryCsvWriter& operator=(const HistoryCsvWriter&) = delete;
    // What the writer needs of the reader's lines (HistoryParser::Lines): into a file, a line as
    // written is copied without its record being made.
    HistoryParser::Lines lines() const;
    void add(const HistoryRecord& record, const HistoryLine& line);
    void flush();

private:
    QTextStream& out_;
    bool terminal_;
    QByteArray batch_;
};

// The best list in its ranked order, written line by line to `out` (never held whole as text):
// as aligned text lines ("Sıra", "Ad", "Süre" and one line a record), each ending in LF, or with
// `csv` as CSV (RFC 4180: a header line, then rank, name and time; every line ends in CR LF; a
// field with a comma, a double quote, a line break or a space at either end is quoted, its double
// quotes doubled; a field a spreadsheet would take for a formula is marked as text). The time as
// the stopwatch's digits show it (`TimeDigits::text`).
void writeList(QTextStream& out, ScoreList records, bool csv);

// The line for standard error when lines of the history could not be read and were skipped;
// empty when there were none.
QString damagedLinesLine(qint64 damaged);
// The line for standard error when the history's read stopped part way in `folder`: what was
// not written for it (`notWritten`: "tablo yazılmadı").
QString cutReadLine(const QString& folder, const QString& notWritten);

// The line for standard error when the lab folder gave nothing in time (it hangs or is very
// slow) and what this PC holds is shown instead: `shownInstead` says what ("listesi yazılıyor").
QString labSilentLine(const QString& folder, const QString& shownInstead);

} // namespace tik
