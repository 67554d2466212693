// Tests of the best list's ranking: the exchange sort's exact order, and the stable sort past 2000.
#include "storage/ranking.h"

#include <QRandomGenerator>
#include <QTest>

#include <limits>

using namespace tik;

namespace {

// Pairs the two lists by index and counts by the names alone, so a row needs at least as many
// scores as names. Empty lists give an empty vector.
std::vector<ScoreRecord> recordsOf(const QStringList& names, const QList<qint64>& scores) {
    std::vector<ScoreRecord> records;
    for (qsizetype i = 0; i < names.size(); ++i) {
        records.push_back(ScoreRecord{names[i], scores[i]});
    }
    return records;
}

QStringList namesOf(const std::vector<ScoreRecord>& records) {
    QStringList names;
    for (const ScoreRecord& r : records) {
        names << r.name;
    }
    return names;
}

// The best list's sort as first written: arrays from index 1, every pair compared once.
std::vector<ScoreRecord> literalExchangeSort(const std::vector<ScoreRecord>& file) {
    const int count = int(file.size());
    // One slot more than there are records: slot 0 stays unused, so the loops below can count from
    // 1 to `count` and `file[k - 1]` lands in slot k.
    std::vector<QString> names(count + 1);
    std::vector<qint64> scores(count + 1);
    for (int k = 1; k <= count; ++k) {
        names[k] = file[k - 1].name;
        scores[k] = file[k - 1].score;
    }
    // With no record or one, `count - 1` is below 1 and no pair is compared, so such a file comes
    // back as it was.
    for (int i = 1; i <= count - 1; ++i) {
        for (int j = i + 1; j <= count; ++j) {
            // Lowest score first. Equal scores are not exchanged with each other, yet a lower
            // score further down can throw a record past its equals. That makes the order of ties
            // particular to this sort, so the loops can't be swapped for a library sort.
            if (scores[i] > scores[j]) {
                std::swap(scores[i], scores[j]);
                std::swap(names[i], names[j]);
            }
        }
    }
    std::vector<ScoreRecord> ranked;
    for (int k = 1; k <= count; ++k) {
        ranked.push_back(ScoreRecord{names[k], scores[k]});
    }
    return ranked;
}

// A file of `count` records named by their file position, Scores drawn from a small range.
std::vector<ScoreRecord> randomFile(QRandomGenerator& random, int count, int distinctScores) {
    std::vector<ScoreRecord> file;
    for (int k = 0; k < count; ++k) {
        // The scores are multiples of 100 from 0 to 100 * (distinctScores - 1), so few distinct
        // values over many records give many ties. The name is the position counted from 0, which
        // lets a test tell tied records apart and read their file order back.
        file.push_back(ScoreRecord{QString::number(k), 100 * random.bounded(distinctScores)});
    }
    return file;
}

// The same records in the compact list the score files are read into.
ScoreList listOf(const std::vector<ScoreRecord>& records) {
    ScoreList list;
    for (const ScoreRecord& r : records) {
        list.push_back(r);
    }
    return list;
}

} // namespace

class TestRanking : public QObject {
    Q_OBJECT
private slots:
    void equalScoresEndWhereTheExchangesLeaveThem_data();
    void equalScoresEndWhereTheExchangesLeaveThem();
    void matchesTheExchangeSortOnRandomFiles();
    void matchesTheExchangeSortAtTheLimit();
    void pastTheLimitEqualScoresKeepFileOrder();
    void compactListRanksAlike_data();
    void compactListRanksAlike();
};

void TestRanking::equalScoresEndWhereTheExchangesLeaveThem_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<qint64>>("scores");
    QTest::addColumn<QStringList>("ranked");
    // A and C tie and stay put, then A (500) is exchanged with B (300) across C: A C B becomes B C
    // A. A stable sort would give B A C.
    QTest::newRow("500 500 300") << QStringList{"A", "C", "B"} << QList<qint64>{500, 500, 300}
                                 << QStringList{"B", "C", "A"};
    // Here A is exchanged with its neighbour B and no equal record is jumped, so A stays before C.
    QTest::newRow("500 300 500") << QStringList{"A", "B", "C"} << QList<qint64>{500, 300, 500}
                                 << QStringList{"B", "A", "C"};
    QTest::newRow("empty file") << QStringList{} << QList<qint64>{} << QStringList{};
    QTest::newRow("one record") << QStringList{"Kuş"} << QList<qint64>{9876} << QStringList{"Kuş"};
}

void TestRanking::equalScoresEndWhereTheExchangesLeaveThem() {
    QFETCH(QStringList, names);
    QFETCH(QList<qint64>, scores);
    QFETCH(QStringList, ranked);
    QCOMPARE(namesOf(rankRecords(recordsOf(names, scores))), ranked);
}

void TestRanking::matchesTheExchangeSortOnRandomFiles() {
    // The fixed seed makes each run draw the same files. All rounds share one generator, so a
    // failing round is reached again only by drawing the rounds before it too.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 300; ++round) {
        const int count = 1 + random.bounded(300);
        // One to six distinct scores over up to 300 records: ties are where two correct sorts can
        // differ.
        const int distinct = 1 + random.bounded(6);
        const std::vector<ScoreRecord> file = randomFile(random, count, distinct);
        const std::vector<ScoreRecord> expected = literalExchangeSort(file);
        if (rankRecords(file) != expected) {
            QFAIL(qPrintable(QStringLiteral("round %1: %2 records, %3 Scores")
                                 .arg(round)
                                 .arg(count)
                                 .arg(distinct)));
        }
    }
}

void TestRanking::matchesTheExchangeSortAtTheLimit() {
    QRandomGenerator random(7);
    // Exactly `kExchangeSortLimit` records must still get the exchange sort's order; the next test
    // takes one more, so together they pin the side of the limit on which the sort changes.
    const std::vector<ScoreRecord> file = randomFile(random, int(kExchangeSortLimit), 5);
    QVERIFY(rankRecords(file) == literalExchangeSort(file));
}

void TestRanking::pastTheLimitEqualScoresKeepFileOrder() {
    QRandomGenerator random(11);
    const int count = int(kExchangeSortLimit) + 1;
    const std::vector<ScoreRecord> ranked = rankRecords(randomFile(random, count, 5));
    // Checked before the loop, which indexes up to `count - 1`.
    QCOMPARE(int(ranked.size()), count);
    for (int k = 1; k < count; ++k) {
        const ScoreRecord& before = ranked[k - 1];
        const ScoreRecord& after = ranked[k];
        QVERIFY(before.score <= after.score);
        if (before.score == after.score) {
            // Names are file positions, so within one score they must rise strictly. They are
            // compared as numbers, because as text "10" would come before "9".
            QVERIFY2(before.name.toInt() < after.name.toInt(), qPrintable(after.name));
        }
    }
}

void TestRanking::compactListRanksAlike_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("distinct");
    QTest::addColumn<bool>("huge"); // Scores past 32 bits mixed in

    QTest::newRow("empty") << 0 << 1 << false;
    QTest::newRow("300, few Scores") << 300 << 3 << false;
    QTest::newRow("300, huge Scores") << 300 << 4 << true;
    QTest::newRow("at the limit") << int(kExchangeSortLimit) << 5 << false;
    QTest::newRow("past the limit") << int(kExchangeSortLimit) + 1 << 5 << false;
    QTest::newRow("past the limit, huge Scores") << 5000 << 6 << true;
    QTest::newRow("past the limit, Scores of three bytes") << 50000 << 100000 << false;
}

// The list as read from the files ranks exactly as the records one by one do.
void TestRanking::compactListRanksAlike() {
    QFETCH(int, count);
    QFETCH(int, distinct);
    QFETCH(bool, huge);
    // The seed comes from the row's own numbers, so a row gets the same file in each run,
    // whichever other rows are run.
    QRandomGenerator random(quint32(count + distinct));
    std::vector<ScoreRecord> file = randomFile(random, count, distinct);
    if (huge) {
        // Scores just below, at and just past the largest unsigned 32-bit value, and the largest
        // 64-bit one. Every third record gets one of the four, so huge scores tie among themselves
        // and stand between small ones.
        const qint64 scores[] = {0xFFFFFFFELL, 0xFFFFFFFFLL, 0x100000000LL,
                                 std::numeric_limits<qint64>::max()};
        for (std::size_t k = 0; k < file.size(); k += 3) {
            file[k].score = scores[random.bounded(4)];
        }
    }
    // The vector overload is the reference: the tests above hold it to the exchange sort up to the
    // limit and to file order past it.
    const ScoreList ranked = rankRecords(listOf(file));
    QVERIFY(ranked.toVector() == rankRecords(file));
}

QTEST_MAIN(TestRanking)
#include "test_ranking.moc"
