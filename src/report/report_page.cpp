// The teacher's report page: the summary's numbers written as HTML tables and SVG charts, every
// text from the files escaped, every time as the stopwatch shows it.
#include "report/report_page.h"

#include "report/report_charts.h"
#include "report/report_style.h"
#include "report/report_summary.h"
#include "timing/time_digits.h"

#include <algorithm>
#include <cmath>

namespace tik {

namespace {

// A task as the page names it: as the history's columns do, with how it is played.
QString taskTitle(const TaskDescription& task) {
    // The result goes into the table cells, the caption and the charts as it stands, without
    // htmlEscaped(), so a task's title has to be text that HTML can take unchanged.
    return taskText(task.reportTitle);
}

// What a wrong move is called under a task's time.
QString wrongName(const TaskDescription& task) {
    // The note above today's table tells the reader that digit tasks count presses beyond those
    // needed; keep these labels and that note in step.
    return task.wrongMovesAreExtraPresses ? QStringLiteral("fazla basış")
                                          : QStringLiteral("yanlış");
}

// Plain text like any class name: classHtml() escapes it when it is shown.
const QString kNoClass = QStringLiteral("(sınıf girilmemiş)");

// The most characters of a text from the files (a name, a class, a computer) the page shows in
// one place; a longer one is cut there and shown whole in its tooltip.
constexpr qsizetype kShownLength = 40;

QString dayText(QDate day) {
    // An invalid date, which toString() would turn into an empty string, shows as a dash, so no
    // cell or sentence is left with a gap.
    return day.isValid() ? day.toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("—");
}

QString timeText(qint64 hundredths) {
    return TimeDigits::fromHundredths(hundredths).text();
}

// A change of time: "-0:05:12" faster, "+0:05:12" slower, "0:00:00" the same.
QString changeText(qint64 change) {
    // Zero is handled first so that it carries neither sign.
    if (change == 0) {
        return timeText(0);
    }
    // The sign is written apart and the time made from the magnitude, so timeText() is given no
    // negative number here.
    return (change < 0 ? QStringLiteral("-") : QStringLiteral("+")) + timeText(std::abs(change));
}

QString decimalText(double value) {
    // QString::number() writes a point whatever the locale, and the page needs the Turkish decimal
    // comma: 0.5 becomes "0,5" and 2 becomes "2,0".
    return QString::number(value, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

// A text from the files as the page shows it: escaped; isolated in its own direction, so that a
// right-to-left letter or mark in it turns nothing around it; wrapped anywhere rather than
// widening the page; and beyond kShownLength characters cut, with the whole text in its title.
QString fileTextHtml(const QString& text) {
    // The length counts UTF-16 units of the raw text, before escaping: a text of exactly 40 is
    // shown whole, one of 41 is cut.
    if (text.size() <= kShownLength) {
        return QStringLiteral("<bdi class=\"metin\">") + htmlEscaped(text) +
               QStringLiteral("</bdi>");
    }
    // A character outside the basic plane takes two units. If unit 39 (counting from 0) is the
    // first half of such a pair, the cut moves back to 39, so that half a character is not left
    // before the "…". The index is in range because the text is longer than 40 here.
    const qsizetype cut =
        text.at(kShownLength - 1).isHighSurrogate() ? kShownLength - 1 : kShownLength;
    // The cut is made on the raw text and the piece escaped afterwards; cutting the escaped text
    // could split an entity in the middle. The whole text sits in a double-quoted attribute, which
    // holds because htmlEscaped() also replaces quotes.
    return QStringLiteral("<bdi class=\"metin\" title=\"") + htmlEscaped(text) +
           QStringLiteral("\">") + htmlEscaped(QStringView(text).left(cut)) +
           QStringLiteral("…</bdi>");
}

// After the name of a game played with the colour help on, so that the teacher sees it.
QString colourHelpMark(const HistoryRecord& record) {
    // The leading space parts the mark from the name, and the empty string lets the caller append
    // the result without asking.
    return record.colourHelp
               ? QStringLiteral(" <span class=\"renkyardimi\">(renk yardımıyla)</span>")
               : QString();
}

QString classHtml(const QString& classText) {
    // The placeholder gets a class of its own and no "metin" isolation, so a pupil who typed the
    // same words as a class name still yields different markup.
    if (classText.isEmpty()) {
        return QStringLiteral("<span class=\"sinifsiz\">") + htmlEscaped(kNoClass) +
               QStringLiteral("</span>");
    }
    return fileTextHtml(classText);
}

// Builds the whole page in one string, each section method appending its part to out_, so the
// order of calls is the order on the page. A method that opens a section must close it on every
// path, early returns included; classHeading() is the exception, as classesSection() closes what
// it opens. An object serves for one page.
class PageWriter {
public:
    PageWriter(const ReportSummary& summary, const ReportOptions& options)
        : s_(summary), options_(options) {
        // A rough size in characters, only to spare reallocations; a longer page still grows as
        // needed. With 10 games today, 20 pupils and 2 classes it is 4096 + 7000 + 18000 + 6000 =
        // 35096.
        out_.reserve(4096 + qsizetype(s_.today.size()) * 700 + qsizetype(s_.pupils.size()) * 900 +
                     qsizetype(s_.classes.size()) * 3000);
    }

    // head() leaves the body open, and the last line here closes it after the four sections.
    QString page() {
        head();
        out_ += QStringLiteral("<main>\n");
        overview();
        todaySection();
        classesSection();
        pupilsSection();
        out_ += QStringLiteral("</main>\n</body>\n</html>\n");
        // A member is not moved from by a plain return, so the move is spelled out to avoid
        // copying the page. It leaves out_ in an unspecified state, hence one call an object.
        return std::move(out_);
    }

private:
    void head() {
        // The policy lets the page load nothing and run no script; only inline styles are allowed.
        // Whatever is added must therefore be in the markup itself, as the SVG charts are: a
        // linked image, font or style sheet would not load.
        out_ += QStringLiteral(
            "<!DOCTYPE html>\n<html lang=\"tr\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
            "style-src 'unsafe-inline'\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>Tıkmaraton Sonuçları</title>\n<style>");
        out_ += QString::fromUtf8(kReportStyle);
        out_ += QStringLiteral("</style>\n</head>\n<body>\n<header class=\"bas\">\n"
                               "<h1>Tıkmaraton Sonuçları</h1>\n<p>Hazırlandığı gün: ");
        out_ += dayText(options_.today);
        // Each link must match the id its section method writes: "ozet", "bugun", "siniflar" and
        // "ogrenciler".
        out_ += QStringLiteral(
            "</p>\n<nav><a href=\"#ozet\">Özet</a><a href=\"#bugun\">Bugün</a>"
            "<a href=\"#siniflar\">Sınıflar</a><a href=\"#ogrenciler\">Öğrenciler</a></nav>\n"
            "</header>\n");
    }

    // Returns HTML, not plain text: the class and the name are already escaped, so the caller must
    // not escape it again. It is empty when no limit is set, and overview() then leaves the row
    // out.
    QString filterText() const {
        const HistoryFilter& f = options_.filter;
        QStringList parts;
        if (!f.classText.isEmpty()) {
            parts << QStringLiteral("sınıf: ") + fileTextHtml(f.classText);
        }
        if (!f.name.isEmpty()) {
            parts << QStringLiteral("ad: ") + fileTextHtml(f.name);
        }
        if (f.since) {
            parts << dayText(*f.since) + QStringLiteral(" ve sonrası");
        }
        if (f.until) {
            parts << dayText(*f.until) + QStringLiteral(" ve öncesi");
        }
        return parts.join(QStringLiteral("; "));
    }

    void overview() {
        out_ += QStringLiteral("<section class=\"blok\" id=\"ozet\">\n<h2>Özet</h2>\n");
        out_ += QStringLiteral("<dl class=\"ozet\">\n<dt>Dönem</dt><dd id=\"donem\">");
        // The first and last day mean something only when there are games.
        if (s_.games > 0) {
            out_ += dayText(s_.firstDay) + QStringLiteral(" – ") + dayText(s_.lastDay);
        } else {
            out_ += QStringLiteral("—");
        }
        // Each arg() fills the lowest marker still left, so the order of the calls must follow the
        // order of the numbers.
        out_ += QStringLiteral("</dd>\n<dt>Oyun sayısı</dt><dd id=\"oyun-sayisi\">%1</dd>\n"
                               "<dt>Öğrenci sayısı</dt><dd id=\"ogrenci-sayisi\">%2</dd>\n"
                               "<dt>Sınıf sayısı</dt><dd id=\"sinif-sayisi\">%3</dd>\n"
                               "<dt>Bilgisayar sayısı</dt><dd id=\"bilgisayar-sayisi\">%4</dd>\n")
                    .arg(s_.games)
                    .arg(s_.pupils.size())
                    .arg(s_.classes.size())
                    .arg(s_.computers.size());
        const QString filter = filterText();
        if (!filter.isEmpty()) {
            // The filter is joined with "+" and not passed through arg(), so a "%1" typed in a
            // name stays as it is.
            out_ += QStringLiteral("<dt>Yalnızca</dt><dd id=\"suzgec\">") + filter +
                    QStringLiteral("</dd>\n");
        }
        // Written before the check for no games, so the teacher learns of skipped lines even when
        // the page has no game to show.
        if (s_.damagedLines > 0) {
            // Games the page may lack: lines of the history that could not be read.
            out_ += QStringLiteral("<dt>Okunamayan satır</dt><dd id=\"okunamayan\">%1 "
                                   "(oyun geçmişinde atlandı)</dd>\n")
                        .arg(s_.damagedLines);
        }
        out_ += QStringLiteral("</dl>\n");
        // Without games the list of computers is left out, and the section is closed here because
        // the return skips the closing below.
        if (s_.games == 0) {
            out_ += QStringLiteral("<p class=\"bos\">Henüz oyun yok.</p>\n</section>\n");
            return;
        }
        out_ += QStringLiteral("<h3>Oyunların geldiği bilgisayarlar</h3>\n"
                               "<ul class=\"bilgisayarlar\">\n");
        for (const ComputerCount& c : s_.computers) {
            // arg() belongs to the last literal alone, since it binds tighter than "+". The
            // computer's name is outside its reach, so a "%1" in the name cannot swallow the
            // count.
            out_ +=
                QStringLiteral("<li><span class=\"bilgisayar\">") + fileTextHtml(c.computer) +
                QStringLiteral("</span>: <span class=\"oyun\">%1</span> oyun</li>\n").arg(c.games);
        }
        out_ += QStringLiteral("</ul>\n</section>\n");
    }

    void todaySection() {
        out_ += QStringLiteral("<section class=\"blok\" id=\"bugun\">\n<h2>Bugün (") +
                dayText(options_.today) + QStringLiteral(")</h2>\n");
        if (s_.today.empty()) {
            out_ += QStringLiteral("<p class=\"bos\">Bugün oyun oynanmadı.</p>\n</section>\n");
            return;
        }
        // The sentence promises the newest game on top, but nothing is sorted here: the rows
        // follow the order of s_.today, which must already be newest first.
        out_ += QStringLiteral("<p class=\"not\">Bugün oynanan %1 oyun, en yenisi en üstte")
                    .arg(s_.todayGames);
        // s_.today may hold fewer rows than the day had games. With todayGames 250 and 200 rows,
        // the note gives 250 as the day's number and adds that the newest 200 are shown.
        if (s_.todayGames > int(s_.today.size())) {
            out_ += QStringLiteral(" (en yeni %1 oyun gösteriliyor)").arg(s_.today.size());
        }
        out_ += QStringLiteral(
            ". Görev sürelerinin altında o görevdeki yanlış hamleler (rakamlarda gerekenden fazla "
            "basışlar) yazılıdır.</p>\n"
            "<table class=\"bugun\">\n<thead><tr><th>Saat</th><th>Ad</th><th>Sınıf</th>"
            "<th class=\"sayi\">Toplam</th>");
        // The heads and each row's cells both run over s_.tasks, which keeps the columns aligned;
        // change one loop and the other must follow.
        for (const TaskDescription& task : s_.tasks) {
            out_ +=
                QStringLiteral("<th class=\"sayi\">") + taskTitle(task) + QStringLiteral("</th>");
        }
        out_ += QStringLiteral("<th class=\"sayi\">Yanlış hamle</th></tr></thead>\n<tbody>\n");
        for (const HistoryRecord& r : s_.today) {
            out_ += QStringLiteral("<tr><td>") +
                    r.playedAt.time().toString(QStringLiteral("HH:mm")) +
                    QStringLiteral("</td><td>") + fileTextHtml(r.name) +
                    (r.byTouch ? QStringLiteral(" <span class=\"dokunmatik\">dokunmatik</span>")
                               : QString()) +
                    colourHelpMark(r) + QStringLiteral("</td><td>") + classHtml(r.classText) +
                    QStringLiteral("</td><td class=\"sayi toplam\">") + timeText(r.total) +
                    QStringLiteral("</td>");
            int wrong = 0;
            for (std::size_t t = 0; t < s_.tasks.size(); ++t) {
                // A record may hold fewer values than there are tasks. Missing ones count as 0 so
                // that the row keeps all its cells: with three tasks and two times, the third cell
                // shows timeText(0). Values beyond the tasks are left out.
                const qint64 time = t < r.taskTimes.size() ? r.taskTimes[t] : 0;
                const int wrongMoves = t < r.wrongMoves.size() ? r.wrongMoves[t] : 0;
                out_ += QStringLiteral("<td class=\"sayi gorev\">") + timeText(time);
                // A task without wrong moves shows its time alone, while the last column prints
                // its sum even when it is 0.
                if (wrongMoves > 0) {
                    out_ += QStringLiteral("<span class=\"yanlis\">%1 %2</span>")
                                .arg(wrongMoves)
                                .arg(wrongName(s_.tasks[t]));
                }
                out_ += QStringLiteral("</td>");
                // The sum covers just the tasks that have a column, so it agrees with the counts
                // printed in the row: 2, 0 and 1 give 3.
                wrong += wrongMoves;
            }
            out_ += QStringLiteral("<td class=\"sayi yanlislar\">%1</td></tr>\n").arg(wrong);
        }
        out_ += QStringLiteral("</tbody>\n</table>\n</section>\n");
    }

    void classesSection() {
        out_ += QStringLiteral("<section class=\"blok\" id=\"siniflar\">\n<h2>Sınıflar</h2>\n");
        if (s_.classes.empty()) {
            out_ += QStringLiteral("<p class=\"bos\">Henüz oyun yok.</p>\n</section>\n");
            return;
        }
        // One top for all the classes, so that their charts can be compared by eye. If the slowest
        // tenth's edge is 4500 hundredths, the tick is 1000 (a 500 tick reaches only 4000 in 8
        // steps) and the axes run to 5000.
        const qint64 top = chartTop(s_);
        // Made once for all classes. taskChartSvg() pairs titles and times by index, so each
        // class's tasks must stand in the order of s_.tasks and be no more than these.
        QStringList titles;
        for (const TaskDescription& task : s_.tasks) {
            titles << taskTitle(task);
        }
        int n = 0;
        for (const ClassSummary& c : s_.classes) {
            // Opens the class's own section inside the outer one; the line after the three other
            // calls closes it. Numbering starts at 1, so the first id is "sinif-1".
            classHeading(++n, c);
            classTimeChart(c, titles, top);
            classTaskTable(c);
            classRanking(c);
            out_ += QStringLiteral("</section>\n");
        }
        out_ += QStringLiteral("</section>\n");
    }

    // The class's section opened: its name, its games and pupils, its games at a touch board.
    void classHeading(int n, const ClassSummary& c) {
        // The number is filled in before the class's name is joined on, so a "%" in the name is
        // left alone. The ranking has a row for each pupil of the class, so its size serves as the
        // number of pupils.
        out_ += QStringLiteral("<section class=\"sinif\" id=\"sinif-%1\">\n<h3>Sınıf: ").arg(n) +
                classHtml(c.classText) +
                QStringLiteral("</h3>\n<p class=\"not\">%1 oyun, %2 öğrenci.</p>\n")
                    .arg(c.games)
                    .arg(c.ranking.size());
        // A class without touch games gets no such line. When every game was at the board, say 12
        // of 12, the mouse's part reads 0 games with a dash, as there is no median to give.
        if (c.touchGames > 0) {
            // The board's games apart from the mouse's: a finger is slower than a mouse.
            out_ +=
                QStringLiteral("<p class=\"not dokunmatik\">Dokunmatik tahtada %1 oyun "
                               "(ortanca %2); fareyle %3 oyun (ortanca %4).</p>\n")
                    .arg(c.touchGames)
                    .arg(timeText(c.touchMedian))
                    .arg(c.games - c.touchGames)
                    .arg(c.games > c.touchGames ? timeText(c.mouseMedian) : QStringLiteral("—"));
        }
    }

    // Where the class's time goes: the tasks' chart, with the task that takes it longest.
    void classTimeChart(const ClassSummary& c, const QStringList& titles, qint64 top) {
        // The index is used on both s_.tasks and c.tasks and is not checked here. The chart marks
        // the box of the same task, so the caption and the picture name the same one.
        const std::size_t slow = std::size_t(c.slowestTask);
        out_ += QStringLiteral("<h4>Sınıfın zamanı nereye gidiyor?</h4>\n<figure>\n");
        out_ += taskChartSvg(c, titles, top);
        // The wording describes what taskRowSvg() draws: the box from the quarter to the
        // three-quarters mark, the whiskers from the tenth to the ninetieth. A change to the
        // drawing needs a change here.
        out_ +=
            QStringLiteral("<figcaption>Her satır bir görev; süre soldan sağa artar. Kalın çizgi "
                           "ortanca süredir: oyunların yarısı bundan hızlı bitti. Kutu, ortadaki "
                           "oyunların yarısını; ince çizgi, en hızlı ve en yavaş onda birler "
                           "dışındaki oyunları gösterir. <span class=\"renk turuncu\"></span> "
                           "Sınıfın en çok zaman harcadığı görev: <strong>%1</strong> "
                           "(ortanca %2).</figcaption>\n</figure>\n")
                .arg(taskTitle(s_.tasks[slow]), timeText(c.tasks[slow].median));
    }

    // The same numbers as a table: per task the median, the middle half, the fastest, the
    // slowest and the wrong moves a game.
    void classTaskTable(const ClassSummary& c) {
        out_ += QStringLiteral(
            "<table class=\"gorevler\">\n<thead><tr><th>Görev</th>"
            "<th class=\"sayi\">Ortanca</th><th class=\"sayi\">Oyunların yarısı</th>"
            "<th class=\"sayi\">En hızlı</th><th class=\"sayi\">En yavaş</th>"
            "<th class=\"sayi\">Oyun başına yanlış hamle</th></tr></thead>\n<tbody>\n");
        // s_.tasks, c.tasks and c.wrongMoves are read by the same index, so all three must be in
        // the same order and at least as long as c.tasks.
        for (std::size_t t = 0; t < c.tasks.size(); ++t) {
            const Spread& sp = c.tasks[t];
            // The strings go to a single arg() call, which fills all the markers in one pass: a
            // "%" inside a title is not taken for a marker by a later argument.
            out_ += QStringLiteral("<tr><td>%1</td><td class=\"sayi ortanca\">%2</td>"
                                   "<td class=\"sayi\">%3 – %4</td><td class=\"sayi\">%5</td>"
                                   "<td class=\"sayi\">%6</td><td class=\"sayi\">%7</td>"
                                   "</tr>\n")
                        .arg(taskTitle(s_.tasks[t]), timeText(sp.median), timeText(sp.quarter),
                             timeText(sp.threeQuarters), timeText(sp.fastest), timeText(sp.slowest),
                             decimalText(c.wrongMoves[t]));
        }
        out_ += QStringLiteral("</tbody>\n</table>\n");
    }

    // The class's pupils by their best time.
    void classRanking(const ClassSummary& c) {
        out_ += QStringLiteral(
            "<h4>Sıralama: her öğrencinin en iyi süresi</h4>\n<table class=\"siralama\">\n"
            "<thead><tr><th class=\"sayi\">Sıra</th><th>Ad</th>"
            "<th class=\"sayi\">En iyi süre</th><th class=\"sayi\">Oyun</th>"
            "<th class=\"sayi\">Son oyun</th></tr></thead>\n<tbody>\n");
        for (std::size_t k = 0; k < c.ranking.size(); ++k) {
            // The ranking holds indexes into s_.pupils, not pupils. With a ranking of 4, 0 the
            // first row is s_.pupils[4]. Its place comes from c.places[k], printed as the summary
            // gives it and not counted from k.
            const PupilSummary& p = s_.pupils[c.ranking[k]];
            out_ += QStringLiteral("<tr><td class=\"sayi\">%1</td><td>").arg(c.places[k]) +
                    fileTextHtml(p.name) +
                    QStringLiteral("</td><td class=\"sayi eniyi\">%1</td><td class=\"sayi\">"
                                   "%2</td><td class=\"sayi\">%3</td></tr>\n")
                        .arg(timeText(p.best))
                        .arg(p.games)
                        .arg(dayText(p.lastDay));
        }
        out_ += QStringLiteral("</tbody>\n</table>\n");
    }

    void pupilsSection() {
        out_ += QStringLiteral("<section class=\"blok\" id=\"ogrenciler\">\n<h2>Öğrenciler</h2>\n");
        if (s_.pupils.empty()) {
            out_ += QStringLiteral("<p class=\"bos\">Henüz oyun yok.</p>\n</section>\n");
            return;
        }
        // "%1" stands twice in the text, and one arg() fills both with the same number.
        out_ +=
            QStringLiteral(
                "<p class=\"not\">Gelişim çizgisi öğrencinin oyunlarını eskiden yeniye soldan sağa "
                "gösterir; çizgi yükseldikçe öğrenci hızlanmıştır. %1 oyundan fazlasında oyunlar "
                "%1 "
                "gruba bölünür ve her grubun ortancası çizilir. Değişim, son oyunun süresinden ilk "
                "oyunun süresi çıkarılarak bulunur: eksi, daha hızlı demektir.</p>\n")
                .arg(kProgressPoints);
        std::size_t i = 0;
        int n = 0;
        // Makes a table for each run of neighbouring pupils with the same class, so pupils of a
        // class must stand together in s_.pupils, or the class would get a second table. For
        // classes A, A, B, the first table takes pupils 0 and 1, the second pupil 2.
        while (i < s_.pupils.size()) {
            // Refers to the run's first pupil and stays on it while i moves on; the summary is not
            // changed here, so the reference holds.
            const QString& classText = s_.pupils[i].classText;
            ++n;
            out_ += QStringLiteral("<section class=\"ogrenci-sinif\" id=\"ogrenciler-%1\">\n"
                                   "<h3>Sınıf: ")
                        .arg(n) +
                    classHtml(classText) +
                    QStringLiteral(
                        "</h3>\n<table class=\"ogrenciler\">\n<thead><tr><th>Ad</th>"
                        "<th class=\"sayi\">Oyun</th><th class=\"sayi\">En iyi</th>"
                        "<th class=\"sayi\">Son</th><th class=\"sayi\">İlk oyundan bu yana</th>"
                        "<th>Gelişim (yukarı: daha hızlı)</th></tr></thead>\n<tbody>\n");
            // Goes on from the shared i instead of starting anew. The first test compares the
            // pupil's class with itself, so each round takes at least one pupil and the outer loop
            // comes to an end.
            for (; i < s_.pupils.size() && s_.pupils[i].classText == classText; ++i) {
                const PupilSummary& p = s_.pupils[i];
                const qint64 change = p.change();
                // The leading space makes it a second class after "degisim". The colour class and
                // the words follow the same sign as changeText(), so the three agree: below zero
                // is faster.
                const QString changeClass = change < 0   ? QStringLiteral(" iyi")
                                            : change > 0 ? QStringLiteral(" kotu")
                                                         : QString();
                const QString changeWords = change < 0   ? QStringLiteral(" daha hızlı")
                                            : change > 0 ? QStringLiteral(" daha yavaş")
                                                         : QString();
                // The number of games fills %1; the five strings then fill %2 to %6 in the order
                // given. The pupil's name is joined on outside both calls.
                out_ += QStringLiteral("<tr><td>") + fileTextHtml(p.name) +
                        QStringLiteral("</td><td class=\"sayi oyun\">%1</td>"
                                       "<td class=\"sayi eniyi\">%2</td>"
                                       "<td class=\"sayi son\">%3</td>"
                                       "<td class=\"sayi degisim%4\">%5%6</td><td>")
                            .arg(p.games)
                            .arg(timeText(p.best), timeText(p.last), changeClass,
                                 changeText(change), changeWords);
                // The chart reads the smallest, the largest and the last of p.progress, so a pupil
                // in the summary must have at least one point there.
                out_ += progressChartSvg(p);
                out_ += QStringLiteral("</td></tr>\n");
            }
            out_ += QStringLiteral("</tbody>\n</table>\n</section>\n");
        }
        out_ += QStringLiteral("</section>\n");
    }

    // Both are borrowed, not copied, so the summary and the options must outlive the writer.
    // reportPage() sees to this by making and using the writer within one expression.
    const ReportSummary& s_;
    const ReportOptions& options_;
    QString out_;
};

} // namespace

// One pass over raw text, so the ampersands it writes are not escaped again; text that has been
// through it once must not be given to it a second time. The result fits both between tags and
// inside an attribute in either kind of quotes.
QString htmlEscaped(QStringView text) {
    QString escaped;
    // A little room for a few entities; with more of them the string just grows.
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            escaped += QStringLiteral("&amp;");
            break;
        case '<':
            escaped += QStringLiteral("&lt;");
            break;
        case '>':
            escaped += QStringLiteral("&gt;");
            break;
        case '"':
            escaped += QStringLiteral("&quot;");
            break;
        case '\'':
            escaped += QStringLiteral("&#39;");
            break;
        default:
            // Control characters that HTML does not allow in text become the replacement
            // character, so the reader sees that something stood there. Tab, line feed and
            // carriage return are kept.
            if ((c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') ||
                c.unicode() == 0x7f) {
                escaped += QChar(0xfffd);
            } else {
                // Half of a surrogate pair comes through here by itself, and its partner follows
                // in the next round, so such characters stay whole.
                escaped += c;
            }
        }
    }
    return escaped;
}

QByteArray reportPage(const std::vector<HistoryRecord>& records, const ReportOptions& options) {
    // The summary and the page get the same options, so the day and the filter named on the page
    // are those the games were chosen by.
    return reportPage(summarize(records, options.filter, options.today, options.tasks), options);
}

QByteArray reportPage(const ReportSummary& summary, const ReportOptions& options) {
    // The bytes are UTF-8, as the page's meta tag declares. The day and the filter's words come
    // from the options but the numbers from the summary, so a caller must pass the options the
    // summary was made with; nothing here compares them.
    return PageWriter(summary, options).page().toUtf8();
}

} // namespace tik
