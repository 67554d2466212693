// Tests of the teacher's report: the numbers it shows (quantiles, each class's spread and
// ranking, each pupil's best, last and change, today's games) and the page itself (every section,
// even for no games; every text from the files escaped; nothing fetched from anywhere).
#include "report/report_page.h"
#include "report/report_summary.h"

#include <QRegularExpression>
#include <QTest>

#include <numeric>

using namespace tik;

namespace {

const QDate kToday(2026, 12, 14);

HistoryRecord game(const QString& name, const QString& classText, const QDateTime& at,
                   std::vector<qint64> tasks, std::vector<int> wrong = {0, 0, 0, 0}) {
    HistoryRecord r;
    r.playedAt = at;
    r.name = name;
    r.classText = classText;
    r.account = QStringLiteral("ogrenci");
    r.computer = QStringLiteral("lab-pc-01");
    r.total = std::accumulate(tasks.begin(), tasks.end(), qint64(0));
    r.taskTimes = std::move(tasks);
    r.wrongMoves = std::move(wrong);
    r.version = QStringLiteral("1.0.0");
    return r;
}

QDateTime at(int month, int day, int hour, int minute = 0) {
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::OffsetFromUTC, 3 * 3600);
}

// A game whose total is `total`, split over the tasks.
HistoryRecord totalGame(const QString& name, const QString& classText, const QDateTime& when,
                        qint64 total) {
    const qint64 quarter = total / 4;
    return game(name, classText, when, {quarter, quarter, quarter, total - 3 * quarter});
}

QString pageText(const std::vector<HistoryRecord>& records, const HistoryFilter& filter = {}) {
    return QString::fromUtf8(reportPage(records, ReportOptions{filter, kToday}));
}

} // namespace

using Totals = QList<qint64>;

class ReportPageTest : public QObject {
    Q_OBJECT

private slots:
    void quantiles_data() {
        QTest::addColumn<Totals>("values");
        QTest::addColumn<double>("share");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("none") << Totals{} << 0.5 << qint64(0);
        QTest::newRow("one") << Totals{700} << 0.25 << qint64(700);
        QTest::newRow("odd median") << Totals{100, 300, 900} << 0.5 << qint64(300);
        QTest::newRow("even median between") << Totals{100, 300, 900, 1000} << 0.5 << qint64(600);
        QTest::newRow("even median rounds half up") << Totals{100, 101} << 0.5 << qint64(101);
        QTest::newRow("quarter interpolated")
            << Totals{0, 100, 200, 300, 400} << 0.25 << qint64(100);
        QTest::newRow("tenth interpolated") << Totals{0, 1000} << 0.1 << qint64(100);
        QTest::newRow("all") << Totals{5, 6, 7} << 1.0 << qint64(7);
        QTest::newRow("none below") << Totals{5, 6, 7} << 0.0 << qint64(5);
    }
    void quantiles() {
        QFETCH(Totals, values);
        QFETCH(double, share);
        QFETCH(qint64, expected);
        const std::vector<qint64> sorted(values.begin(), values.end());
        QCOMPARE(quantile(sorted, share), expected);
    }

    // A pupil's best, first, last and change follow the order played, whatever the file order.
    void pupilNumbers_data() {
        QTest::addColumn<Totals>("totals"); // in the order played
        QTest::addColumn<qint64>("best");
        QTest::addColumn<qint64>("change");
        QTest::addColumn<QString>("shownChange");
        QTest::newRow("faster") << Totals{9000, 8000, 7000} << qint64(7000) << qint64(-2000)
                                << "-0:20:00 daha hızlı";
        QTest::newRow("slower") << Totals{6000, 5000, 6512} << qint64(5000) << qint64(512)
                                << "+0:05:12 daha yavaş";
        QTest::newRow("one game") << Totals{4321} << qint64(4321) << qint64(0) << "0:00:00";
        QTest::newRow("same") << Totals{4000, 3000, 4000} << qint64(3000) << qint64(0) << "0:00:00";
    }
    void pupilNumbers() {
        QFETCH(Totals, totals);
        QFETCH(qint64, best);
        QFETCH(qint64, change);
        QFETCH(QString, shownChange);
        std::vector<HistoryRecord> records;
        for (qsizetype i = 0; i < totals.size(); ++i) {
            records.push_back(totalGame("Ayşe", "5-A", at(11, 1 + int(i), 10), totals[i]));
        }
        std::reverse(records.begin(), records.end()); // file order is not the order played
        const ReportSummary s = summarize(records, {}, kToday);
        QCOMPARE(s.pupils.size(), std::size_t(1));
        const PupilSummary& p = s.pupils.front();
        QCOMPARE(p.games, int(totals.size()));
        QCOMPARE(p.best, best);
        QCOMPARE(p.first, totals.front());
        QCOMPARE(p.last, totals.back());
        QCOMPARE(p.change(), change);
        QCOMPARE(p.progress, std::vector<qint64>(totals.begin(), totals.end()));
        QVERIFY(pageText(records).contains(shownChange));
    }

    // However many games a pupil played, the progress chart has at most kProgressPoints points,
    // each the median of a run of games in the order played.
    void progressIsCapped_data() {
        QTest::addColumn<int>("games");
        QTest::addColumn<int>("points");
        QTest::newRow("10") << 10 << 10;
        QTest::newRow("40") << 40 << 40;
        QTest::newRow("41") << 41 << 40;
        QTest::newRow("4000") << 4000 << 40;
    }
    void progressIsCapped() {
        QFETCH(int, games);
        QFETCH(int, points);
        std::vector<HistoryRecord> records;
        const QDateTime start = at(9, 1, 8);
        for (int i = 0; i < games; ++i) {
            records.push_back(totalGame("Ali", "6-B", start.addSecs(i * 60), 10000 - i));
        }
        const std::vector<qint64> progress = summarize(records, {}, kToday).pupils[0].progress;
        QCOMPARE(int(progress.size()), points);
        QCOMPARE(progress.front(), games > 40 ? 10000 - (games / 40 - 1) / 2 : 10000);
        QVERIFY(std::is_sorted(progress.rbegin(), progress.rend()));
        const QString page = pageText(records);
        const QRegularExpression line(
            QStringLiteral("<polyline class=\"cizgi\" points=\"([^\"]*)\""));
        const QRegularExpressionMatch m = line.match(page);
        QVERIFY(m.hasMatch());
        const QStringList drawn = m.captured(1).split(QLatin1Char(' '));
        QCOMPARE(int(drawn.size()), points);
        // Faster and faster: the line climbs from the bottom (y 35) to the top (y 5).
        QCOMPARE(drawn.front(), QStringLiteral("5,35"));
        QCOMPARE(drawn.back(), QStringLiteral("175,5"));
        QVERIFY(page.contains(QStringLiteral("<circle class=\"son\" cx=\"175\" cy=\"5\"")));
    }

    // A class that played at the board and in the lab: its touch games counted and their median
    // apart from the mouse's; today's touch games marked, mouse games not.
    void touchGamesApart() {
        std::vector<HistoryRecord> records = {
            totalGame("Ali", "5-A", at(12, 14, 9), 6000),
            totalGame("Ayşe", "5-A", at(12, 14, 10), 8000),
            totalGame("Can", "5-A", at(12, 14, 11), 9000),
            totalGame("Efe", "6-B", at(12, 14, 12), 7000),
        };
        records[1].byTouch = true;
        records[2].byTouch = true;
        const ReportSummary s = summarize(records, {}, kToday);
        QCOMPARE(s.classes[0].touchGames, 2);
        QCOMPARE(s.classes[0].touchMedian, qint64(8500));
        QCOMPARE(s.classes[0].mouseMedian, qint64(6000));
        QCOMPARE(s.classes[1].touchGames, 0);
        const QString page = pageText(records);
        QCOMPARE(page.count(QStringLiteral("<span class=\"dokunmatik\">dokunmatik</span>")), 2);
        QVERIFY(page.contains(QStringLiteral("Dokunmatik tahtada 2 oyun (ortanca 1:25:00); "
                                             "fareyle 1 oyun (ortanca 1:00:00).")));
        QCOMPARE(page.count(QStringLiteral("Dokunmatik tahtada")), 1);
    }

    // Each class: the spread of each task over its games, the task it spends most time on, the
    // wrong moves a game, and the ranking by each pupil's best time, equal times sharing a place.
    void classNumbers() {
        std::vector<HistoryRecord> records = {
            game("Ali", "5-A", at(10, 1, 9), {1000, 1200, 3000, 2000}, {1, 0, 4, 0}),
            game("Ayşe", "5-A", at(10, 1, 10), {1100, 1400, 2000, 1500}, {0, 0, 2, 1}),
            game("Ali", "5-A", at(10, 2, 9), {900, 1000, 2600, 1900}, {0, 1, 0, 0}),
            game("Can", "5-A", at(10, 3, 9), {1300, 1300, 5000, 1900}, {2, 0, 3, 0}),
            game("Deniz", "5-A", at(10, 3, 9, 30), {1000, 1500, 2500, 2000}),
            game("Efe", "6-B", at(10, 3, 11), {2000, 2000, 1000, 9000}),
        };
        const ReportSummary s = summarize(records, {}, kToday);
        QCOMPARE(s.classes.size(), std::size_t(2));
        const ClassSummary& a = s.classes[0];
        QCOMPARE(a.classText, QStringLiteral("5-A"));
        QCOMPARE(a.games, 5);
        // Click times 900, 1000, 1000, 1100, 1300.
        QCOMPARE(a.tasks[0], (Spread{900, 940, 1000, 1000, 1100, 1220, 1300}));
        // Digits 2000, 2500, 2600, 3000, 5000: the class loses its time there.
        QCOMPARE(a.tasks[2].median, qint64(2600));
        QCOMPARE(a.slowestTask, 2);
        QCOMPARE(a.wrongMoves[2], 9.0 / 5.0);
        QCOMPARE(s.classes[1].slowestTask, 3);
        // Best totals: Ali 6400, Ayşe 6000, Can 9500, Deniz 7000.
        QStringList ranked;
        for (std::size_t p : a.ranking) {
            ranked << s.pupils[p].name;
        }
        QCOMPARE(ranked, (QStringList{"Ayşe", "Ali", "Deniz", "Can"}));
        QCOMPARE(a.places, (std::vector<int>{1, 2, 3, 4}));

        const QString page = pageText(records);
        QVERIFY(page.contains(
            QStringLiteral("<strong>Rakamlar (sağ/sol tuş)</strong> (ortanca 0:26:00)")));
        QVERIFY(page.contains(QStringLiteral("<td class=\"sayi\">1,8</td>"))); // 9 wrong / 5
    }

    void equalBestTimesShareAPlace() {
        const std::vector<HistoryRecord> records = {
            totalGame("Zeynep", "7-C", at(10, 1, 9), 5000),
            totalGame("Ömer", "7-C", at(10, 1, 10), 5000),
            totalGame("Ece", "7-C", at(10, 1, 11), 4000),
            totalGame("Cem", "7-C", at(10, 1, 12), 6000),
        };
        const ClassSummary c = summarize(records, {}, kToday).classes[0];
        QCOMPARE(c.places, (std::vector<int>{1, 2, 2, 4}));
    }

    // Classes in Turkish order with numbers as numbers, the games without a class last; pupils
    // by class, then by name.
    void order() {
        const std::vector<HistoryRecord> records = {
            totalGame("Şule", "10-A", at(10, 1, 9), 5000),
            totalGame("Zafer", "", at(10, 1, 9), 5000),
            totalGame("Çiğdem", "9-A", at(10, 1, 9), 5000),
            totalGame("Can", "9-A", at(10, 1, 9), 5000),
            totalGame("Derya", "9-A", at(10, 1, 9), 5000),
        };
        const ReportSummary s = summarize(records, {}, kToday);
        QStringList classes;
        for (const ClassSummary& c : s.classes) {
            classes << c.classText;
        }
        QCOMPARE(classes, (QStringList{"9-A", "10-A", ""}));
        QStringList pupils;
        for (const PupilSummary& p : s.pupils) {
            pupils << p.name;
        }
        QCOMPARE(pupils, (QStringList{"Can", "Çiğdem", "Derya", "Şule", "Zafer"}));
    }

    // Today's games, newest first; the period, the number of games and the computers.
    void todayAndOverview() {
        std::vector<HistoryRecord> records = {
            totalGame("Ali", "5-A", at(12, 14, 9, 5), 5000),
            totalGame("Can", "5-A", at(12, 13, 9), 5100),
            totalGame("Ayşe", "5-A", at(12, 14, 11, 40), 5200),
            totalGame("Efe", "5-A", at(10, 2, 9), 5300),
        };
        records[1].computer = QStringLiteral("lab-pc-02");
        const ReportSummary s = summarize(records, {}, kToday);
        QCOMPARE(s.todayGames, 2);
        QCOMPARE(s.today.size(), std::size_t(2));
        QCOMPARE(s.today[0].name, QStringLiteral("Ayşe"));
        QCOMPARE(s.today[1].name, QStringLiteral("Ali"));
        QCOMPARE(s.games, 4);
        QCOMPARE(s.firstDay, QDate(2026, 10, 2));
        QCOMPARE(s.lastDay, QDate(2026, 12, 14));
        QCOMPARE(s.computers, (std::vector<ComputerCount>{{"lab-pc-01", 3}, {"lab-pc-02", 1}}));
        const QString page = pageText(records);
        QVERIFY(page.contains(QStringLiteral("02.10.2026 – 14.12.2026")));
        QVERIFY(page.indexOf(QStringLiteral("<td>11:40</td>")) <
                page.indexOf(QStringLiteral("<td>09:05</td>")));
    }

    // The filter narrows every section and is named on the page.
    void filterNarrows_data() {
        QTest::addColumn<HistoryFilter>("filter");
        QTest::addColumn<int>("games");
        QTest::addColumn<QString>("named");
        QTest::newRow("nothing") << HistoryFilter{} << 4 << "";
        QTest::newRow("class") << HistoryFilter{"6-B", {}, {}, {}} << 1
                               << "sınıf: <bdi class=\"metin\">6-B</bdi>";
        QTest::newRow("since") << HistoryFilter{{}, {}, QDate(2026, 11, 1), {}} << 2
                               << "01.11.2026 ve sonrası";
        QTest::newRow("until") << HistoryFilter{{}, {}, {}, QDate(2026, 11, 1)} << 3
                               << "01.11.2026 ve öncesi";
    }
    void filterNarrows() {
        QFETCH(HistoryFilter, filter);
        QFETCH(int, games);
        QFETCH(QString, named);
        const std::vector<HistoryRecord> records = {
            totalGame("Ali", "5-A", at(10, 1, 9), 5000),
            totalGame("Efe", "6-B", at(11, 1, 9), 5000),
            totalGame("Ayşe", "5-A", at(12, 14, 9), 5000),
            totalGame("Ali", "5-A", at(9, 30, 9), 5000),
        };
        QCOMPARE(summarize(records, filter, kToday).games, games);
        const QString page = pageText(records, filter);
        QVERIFY(page.contains(QStringLiteral("<dd id=\"oyun-sayisi\">%1</dd>").arg(games)));
        if (named.isEmpty()) {
            QVERIFY(!page.contains(QStringLiteral("id=\"suzgec\"")));
        } else {
            QVERIFY(page.contains(named));
        }
    }

    void escapes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "Çağla Öztürk"
                               << "Çağla Öztürk";
        QTest::newRow("bold") << "<b>x</b>"
                              << "&lt;b&gt;x&lt;/b&gt;";
        QTest::newRow("script") << "<script>alert(1)</script>"
                                << "&lt;script&gt;alert(1)&lt;/script&gt;";
        QTest::newRow("attribute") << "\" onmouseover='x' a=\""
                                   << "&quot; onmouseover=&#39;x&#39; a=&quot;";
        QTest::newRow("reference") << "Tom &amp; Jerry"
                                   << "Tom &amp;amp; Jerry";
        QTest::newRow("control") << QString("a") + QChar(0x01) + "b" + QChar(0x7f)
                                 << QString("a") + QChar(0xfffd) + "b" + QChar(0xfffd);
    }
    void escapes() {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(htmlEscaped(text), escaped);
    }

    // A hostile name or class from the files is text everywhere it shows: today's table, the
    // ranking, the pupils, the filter line; the page holds no markup of theirs and no script.
    void hostileTextsStayText() {
        const QString name = QStringLiteral("<script>alert(1)</script>");
        const QString bold = QStringLiteral("<b>x</b>");
        const QString cls = QStringLiteral("<img src=x onerror=alert(2)>");
        std::vector<HistoryRecord> records = {
            totalGame(name, cls, at(12, 14, 9), 5000),
            totalGame(bold, cls, at(12, 14, 10), 6000),
        };
        records[0].computer = QStringLiteral("\"><svg onload=alert(3)>");
        const QString page = pageText(records, HistoryFilter{cls, {}, {}, {}});
        QVERIFY(!page.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
        QVERIFY(!page.contains(QStringLiteral("<b>")));
        QVERIFY(!page.contains(QStringLiteral("<img")));
        QVERIFY(!page.contains(QStringLiteral("<svg onload")));
        QCOMPARE(page.count(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;")), 3);
        QCOMPARE(page.count(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")), 3);
        // today's two rows, the class heading twice and the filter line
        QCOMPARE(page.count(QStringLiteral("&lt;img src=x onerror=alert(2)&gt;")), 5);
        QVERIFY(page.contains(QStringLiteral("&quot;&gt;&lt;svg onload=alert(3)&gt;")));
    }

    // A name, class or computer from the files is isolated in its own direction wherever it
    // shows (today's row, the ranking, the pupils, the headings, the computers), so a
    // right-to-left override in it turns nothing after it; one longer than 40 characters is cut
    // there, whole in its title, so that it cannot widen a table.
    void fileTextsAreIsolatedAndLongOnesCut_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString huge = QStringLiteral("Ayşe ") + QString(2995, QChar(u'ğ'));
        QTest::newRow("3000 characters")
            << huge
            << QStringLiteral("<bdi class=\"metin\" title=\"%1\">%2…</bdi>")
                   .arg(huge, huge.left(40));
        const QString forty = QString(40, QLatin1Char('x'));
        QTest::newRow("exactly 40")
            << forty << QStringLiteral("<bdi class=\"metin\">%1</bdi>").arg(forty);
        const QString override = QStringLiteral("Ali") + QChar(0x202E) + QStringLiteral("fdp.exe");
        QTest::newRow("right-to-left override")
            << override << QStringLiteral("<bdi class=\"metin\">%1</bdi>").arg(override);
        const QString markup = QStringLiteral("<b>") + QString(50, QLatin1Char('x'));
        QTest::newRow("markup, cut after escaping nothing")
            << markup
            << QStringLiteral("<bdi class=\"metin\" title=\"&lt;b&gt;%1\">&lt;b&gt;%2…</bdi>")
                   .arg(QString(50, QLatin1Char('x')), QString(37, QLatin1Char('x')));
        const QString astral =
            QString(39, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600") + QStringLiteral("b");
        QTest::newRow("a letter of two halves at the cut")
            << astral
            << QStringLiteral("<bdi class=\"metin\" title=\"%1\">%2…</bdi>")
                   .arg(astral, QString(39, QLatin1Char('a')));
    }
    void fileTextsAreIsolatedAndLongOnesCut() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        std::vector<HistoryRecord> records = {totalGame(text, text, at(12, 14, 9), 5000)};
        records[0].computer = text;
        const QString page = pageText(records);
        // The name in today's row, the ranking and the pupils; the class in today's row and
        // both headings; the computer.
        QCOMPARE(page.count(shown), 7);
        if (text.contains(QChar(0x202E))) {
            QCOMPARE(page.count(QChar(0x202E)), 7);
        }
        QVERIFY(page.contains(QStringLiteral("bdi.metin{overflow-wrap:anywhere}")));
        QVERIFY(page.contains(QStringLiteral("td>bdi.metin{display:inline-block;max-width:")));
    }

    // With no games at all every section is there and says so; the page is whole.
    void everySectionWithoutGames_data() {
        QTest::addColumn<bool>("anyGames");
        QTest::newRow("no history") << false;
        QTest::newRow("games, none within the filter") << true;
    }
    void everySectionWithoutGames() {
        QFETCH(bool, anyGames);
        std::vector<HistoryRecord> records;
        if (anyGames) {
            records.push_back(totalGame("Ali", "5-A", at(10, 1, 9), 5000));
        }
        const QString page = pageText(records, HistoryFilter{"9-Z", {}, {}, {}});
        for (const char* id : {"ozet", "bugun", "siniflar", "ogrenciler"}) {
            QVERIFY2(
                page.contains(
                    QStringLiteral("<section class=\"blok\" id=\"%1\">").arg(QLatin1String(id))),
                id);
        }
        for (const char* heading : {"<h2>Özet</h2>", "<h2>Bugün (14.12.2026)</h2>",
                                    "<h2>Sınıflar</h2>", "<h2>Öğrenciler</h2>"}) {
            QVERIFY2(page.contains(QString::fromUtf8(heading)), heading);
        }
        QVERIFY(page.contains(QStringLiteral("Bugün oyun oynanmadı.")));
        QCOMPARE(page.count(QStringLiteral("Henüz oyun yok.")), 3);
        QVERIFY(page.contains(QStringLiteral("<dd id=\"oyun-sayisi\">0</dd>")));
        QVERIFY(page.startsWith(QStringLiteral("<!DOCTYPE html>")));
        QVERIFY(page.endsWith(QStringLiteral("</html>\n")));
    }

    // Nothing is fetched: no script, no link, no source, no URL but the SVG namespace, and a
    // policy that forbids any fetch; the print rules are there.
    void selfContained() {
        std::vector<HistoryRecord> records;
        for (int i = 0; i < 50; ++i) {
            records.push_back(totalGame(QStringLiteral("Öğrenci %1").arg(i % 7),
                                        QStringLiteral("%1-A").arg(i % 3 + 5),
                                        at(12, 14, 8).addSecs(i * 300), 4000 + i * 13));
        }
        const QByteArray bytes = reportPage(records, ReportOptions{{}, kToday});
        QVERIFY(QString::fromUtf8(bytes).toUtf8() == bytes); // valid UTF-8
        QString page = QString::fromUtf8(bytes);
        page.remove(QStringLiteral("xmlns=\"http://www.w3.org/2000/svg\""));
        for (const char* fetch : {"<script", "<link", "src=", "url(", "@import",
                                  "http:", "https:", "<iframe", "<object", "<embed", "<img"}) {
            QVERIFY2(!page.contains(QLatin1String(fetch), Qt::CaseInsensitive), fetch);
        }
        QVERIFY(page.contains(QStringLiteral("content=\"default-src 'none'; "
                                             "style-src 'unsafe-inline'\"")));
        QVERIFY(page.contains(QStringLiteral("@media print")));
        QVERIFY(page.contains(QStringLiteral("break-inside:avoid")));
        QCOMPARE(page.count(QStringLiteral("<svg class=\"kutular\"")), 3);
        QCOMPARE(page.count(QStringLiteral("<svg class=\"gelisim\"")), 21);
    }
};

QTEST_GUILESS_MAIN(ReportPageTest)
#include "test_report_page.moc"
