// The report's charts as inline SVG: where a class's time goes, and a pupil's progress.
#include "report/report_charts.h"

#include "timing/time_digits.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tik {

namespace {

QString timeText(qint64 hundredths) {
    return TimeDigits::fromHundredths(hundredths).text();
}

// The seconds between the ticks of a time axis running to `top` hundredths: at most 8 ticks.
qint64 tickStep(qint64 top) {
    // Ascending order matters: the first step that fits is also the finest. The limit is eight
    // intervals, so with the line at zero up to nine lines are drawn. For a top of 4500, steps of
    // 1, 2 and 5 seconds reach only 800, 1600 and 4000; 10 seconds reaches 8000, so 1000 is
    // returned.
    static constexpr std::array<qint64, 13> kSteps = {1,  2,   5,   10,  15,   20,  30,
                                                      60, 120, 300, 600, 1200, 3600};
    for (const qint64 seconds : kSteps) {
        if (top <= seconds * 100 * 8) {
            return seconds * 100;
        }
    }
    // Reached only beyond eight hours. The division rounds down and the 1 lifts it again, so eight
    // steps are longer than the axis: nine hours give 1 + 1, a step of two hours.
    const qint64 hours = top / (3600 * 100 * 8) + 1;
    return hours * 3600 * 100;
}

} // namespace

// The largest time the class charts' axes must show: the slowest tenth's edge of any task
// of any class, so every class is drawn to the same scale.
qint64 chartTop(const ReportSummary& summary) {
    // Starting at one second keeps the axis longer than zero when there are no classes or every
    // time is 0; taskChartSvg() divides by this value.
    qint64 top = 100;
    for (const ClassSummary& c : summary.classes) {
        for (const Spread& t : c.tasks) {
            // The ninetieth rather than the slowest time, so one very slow game does not squeeze
            // every box to the left.
            top = std::max(top, t.ninetieth);
        }
    }
    // Rounded up to a whole step: 4321 has a step of 1000 and becomes (4321 + 999) / 1000 * 1000 =
    // 5000. Up to eight hours the rounded value yields the same step again in taskChartSvg(), so
    // the last grid line falls on the right edge.
    const qint64 step = tickStep(top);
    return (top + step - 1) / step * step;
}

namespace {

// The task chart's measures: a row a task, times from kLeft to kRight, up to `top` hundredths.
struct TaskChart {
    static constexpr int kWidth = 760;
    static constexpr int kLeft = 200;
    static constexpr int kRight = 740;
    static constexpr int kRow = 44;
    static constexpr int kTop = 8;
    int tasks;
    qint64 top;
    int axisY() const { return kTop + tasks * kRow; }
    int x(qint64 t) const {
        return kLeft + int(std::lround(double(std::clamp<qint64>(t, 0, top)) *
                                       double(kRight - kLeft) / double(top)));
    }
};

// The time axis: a line and a time at each tick.
QString axisSvg(const TaskChart& chart) {
    QString svg;
    const qint64 step = tickStep(chart.top);
    const int axisY = chart.axisY();
    for (qint64 t = 0; t <= chart.top; t += step) {
        svg += QStringLiteral("<line class=\"izgara\" x1=\"%1\" y1=\"%2\" x2=\"%1\" "
                              "y2=\"%3\"/><text class=\"eksen\" x=\"%1\" y=\"%4\" "
                              "text-anchor=\"middle\">%5</text>\n")
                   .arg(chart.x(t))
                   .arg(TaskChart::kTop)
                   .arg(axisY)
                   .arg(axisY + 18)
                   .arg(timeText(t));
    }
    return svg;
}

// One task's row: its title, the whiskers, the box (the class's slowest task's marked) and the
// median.
QString taskRowSvg(const TaskChart& chart, int task, const Spread& sp, const QString& title,
                   bool slowest) {
    const int mid = TaskChart::kTop + task * TaskChart::kRow + TaskChart::kRow / 2;
    QString svg = QStringLiteral("<g><title>%1: ortanca %2, oyunların yarısı %3 ile %4 arası, "
                                 "en hızlı %5, en yavaş %6</title>\n")
                      .arg(title, timeText(sp.median), timeText(sp.quarter),
                           timeText(sp.threeQuarters), timeText(sp.fastest), timeText(sp.slowest));
    svg += QStringLiteral("<text class=\"gorev\" x=\"%1\" y=\"%2\" "
                          "text-anchor=\"end\">%3</text>\n")
               .arg(TaskChart::kLeft - 10)
               .arg(mid + 5)
               .arg(title);
    svg += QStringLiteral("<line class=\"biyik\" x1=\"%1\" y1=\"%3\" x2=\"%2\" "
                          "y2=\"%3\"/><line class=\"biyik\" x1=\"%1\" y1=\"%4\" "
                          "x2=\"%1\" y2=\"%5\"/><line class=\"biyik\" x1=\"%2\" "
                          "y1=\"%4\" x2=\"%2\" y2=\"%5\"/>\n")
               .arg(chart.x(sp.tenth))
               .arg(chart.x(sp.ninetieth))
               .arg(mid)
               .arg(mid - 7)
               .arg(mid + 7);
    const int boxLeft = chart.x(sp.quarter);
    const int boxWidth = std::max(2, chart.x(sp.threeQuarters) - boxLeft);
    svg += QStringLiteral("<rect class=\"kutu%1\" x=\"%2\" y=\"%3\" width=\"%4\" "
                          "height=\"22\"/>\n")
               .arg(slowest ? QStringLiteral(" en") : QString())
               .arg(boxLeft)
               .arg(mid - 11)
               .arg(boxWidth);
    svg += QStringLiteral("<line class=\"ortanca\" x1=\"%1\" y1=\"%2\" x2=\"%1\" "
                          "y2=\"%3\"/>\n</g>\n")
               .arg(chart.x(sp.median))
               .arg(mid - 13)
               .arg(mid + 13);
    return svg;
}

} // namespace

// Where the class spends its time: one row a task, the box the middle half of its games,
// the thick line the median, the whiskers the middle 80 %.
QString taskChartSvg(const ClassSummary& c, const QStringList& taskTitles, qint64 top) {
    const TaskChart chart{int(c.tasks.size()), top};
    const int height = chart.axisY() + 30;
    QString svg =
        QStringLiteral("<svg class=\"kutular\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\" "
                       "role=\"img\" aria-label=\"Görevlerin süreleri\" "
                       "xmlns=\"http://www.w3.org/2000/svg\">\n")
            .arg(TaskChart::kWidth)
            .arg(height);
    svg += axisSvg(chart);
    for (int task = 0; task < chart.tasks; ++task) {
        svg += taskRowSvg(chart, task, c.tasks[std::size_t(task)], taskTitles[task],
                          task == c.slowestTask);
    }
    svg += QStringLiteral("</svg>\n");
    return svg;
}

// A pupil's totals, oldest first, as a line: a faster game is drawn higher.
QString progressChartSvg(const PupilSummary& p) {
    QString svg;
    constexpr int kWidth = 180;
    constexpr int kHeight = 40;
    constexpr int kPad = 5;
    // Must hold at least one total: the extremes are dereferenced and the last one is read without
    // a check.
    const std::vector<qint64>& v = p.progress;
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    const double range = double(*hi - *lo);
    // SVG's y grows downwards, so the smallest time gets the top edge. Between 3000 and 4000, a
    // total of 3500 lands at 5 + 500 * 30 / 1000 = 20. Equal totals have no range to divide by and
    // lie on the middle line.
    const auto y = [&](qint64 t) {
        return range > 0 ? kPad + int(std::lround(double(t - *lo) * (kHeight - 2 * kPad) / range))
                         : kHeight / 2;
    };
    // Points are spaced evenly by position, not by date: three of them stand at 5, 90 and 175. A
    // single one is centred, which also avoids dividing by zero.
    const auto x = [&](std::size_t i) {
        return v.size() > 1 ? kPad + int(i * (kWidth - 2 * kPad) / (v.size() - 1)) : kWidth / 2;
    };
    svg += QStringLiteral("<svg class=\"gelisim\" width=\"%1\" height=\"%2\" "
                          "viewBox=\"0 0 %1 %2\" role=\"img\" "
                          "xmlns=\"http://www.w3.org/2000/svg\"><title>")
               .arg(kWidth)
               .arg(kHeight) +
           QStringLiteral("%1 oyun: ilk %2, en iyi %3, son %4</title>")
               .arg(p.games)
               .arg(timeText(p.first), timeText(p.best), timeText(p.last));
    // A single total has no line to draw and is shown by the dot alone.
    if (v.size() > 1) {
        svg += QStringLiteral("<polyline class=\"cizgi\" points=\"");
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i > 0) {
                svg += QLatin1Char(' ');
            }
            svg += QString::number(x(i)) + QLatin1Char(',') + QString::number(y(v[i]));
        }
        svg += QStringLiteral("\"/>");
    }
    // The dot marks the newest end of the line, so its direction can be read.
    svg += QStringLiteral("<circle class=\"son\" cx=\"%1\" cy=\"%2\" r=\"3.5\"/></svg>")
               .arg(x(v.size() - 1))
               .arg(y(v.back()));
    return svg;
}

} // namespace tik
