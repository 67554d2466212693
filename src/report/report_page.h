// The teacher's report: one self-contained HTML page (UTF-8, Turkish) made from the games'
// history, with its charts drawn as inline SVG. Nothing on the page is fetched from anywhere and
// it needs no script. A pure function: records in, bytes out.
#pragma once

#include "report/report_summary.h"
#include "storage/history_format.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringView>
#include <vector>

namespace tik {

struct ReportOptions {
    HistoryFilter filter; // the games the page shows; shown on the page when it narrows
    QDate today;          // the day the "Bugün" section shows, and the page's date
    // The tasks of the games, in the history's order: the page's task columns and rows (a
    // summary already made brings its own).
    TaskList tasks = gameTasks();
};

// The page: "Özet" (the period, the number of games, the computers), "Bugün" (today's games,
// newest first), "Sınıflar" (each class's ranking and where its time goes) and "Öğrenciler"
// (each pupil's progress), with print rules that keep every chart on one A4 page.
QByteArray reportPage(const std::vector<HistoryRecord>& records, const ReportOptions& options);
// The same page from the games summed up already (see ReportTally), with the options' filter.
QByteArray reportPage(const ReportSummary& summary, const ReportOptions& options);

// Text as HTML shows it, in an element or in a quoted attribute (in SVG too): & < > " ' as
// references, control characters (but tab and line breaks) as U+FFFD.
QString htmlEscaped(QStringView text);

} // namespace tik
