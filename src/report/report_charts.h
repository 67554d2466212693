// The report's charts as inline SVG (no script, nothing fetched): where a class's time goes, per
// task, and a pupil's progress over their games. Every time as the stopwatch shows it.
#pragma once

#include "report/report_summary.h"

#include <QString>
#include <QStringList>

namespace tik {

// The largest time the class charts' axes show: the slowest tenth's edge of any task of any
// class, rounded up to a tick, so every class is drawn to the same scale.
qint64 chartTop(const ReportSummary& summary);

// Where the class spends its time: one row a task (titled from `taskTitles`, in the order of the
// class's tasks), the box the middle half of its games, the thick line the median, the whiskers
// the middle 80 %; the axis runs to `top` hundredths.
QString taskChartSvg(const ClassSummary& c, const QStringList& taskTitles, qint64 top);

// A pupil's totals, oldest first, as a line: a faster game is drawn higher.
QString progressChartSvg(const PupilSummary& p);

} // namespace tik
