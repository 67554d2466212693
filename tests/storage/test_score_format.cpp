// Tests of the record formats: byte-exact records, and the lenient reader on sound, damaged and
// random contents, whole or in pieces.
#include "storage/score_format.h"
#include "storage/score_places.h"
#include "score_file_checks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using tik::ScoreFiles;
using tik::ScoreRecord;
using namespace scorechecks;

namespace {

// The reader's rule applied to the whole contents at once, the plain way: every line found first,
// then each run of score lines paired from its end. What the reader must match on any input.
QStringList pairedByTheRule(const QByteArray& bytes) {
    QList<QByteArray> lines;
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype end = at;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') {
            ++end;
        }
        lines << bytes.mid(at, end - at);
        // CR LF is one line end, so the LF is stepped over with its CR. Otherwise an empty line
        // would stand between each name and its score.
        if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() &&
            bytes[end + 1] == '\n') {
            ++end;
        }
        // Steps past the line end, or past the contents when the last line has none. A final line
        // end adds no empty line: "A\n" is one line.
        at = end + 1;
    }
    static const QRegularExpression scoreLine(QStringLiteral("^ +([0-9]+) +$"));
    // The score of a line, or -1 when it is no score line. The pattern admits digits only, so -1
    // can't be a real value. A number too big for 64 bits makes `toLongLong` fail and also counts
    // as no score.
    const auto score = [&](qsizetype i) -> qint64 {
        const auto match = scoreLine.match(QString::fromLatin1(lines[i]));
        bool ok = false;
        const qint64 value = match.hasMatch() ? match.captured(1).toLongLong(&ok) : -1;
        return ok ? value : -1;
    };
    // A name must have at least one byte and no control character; spaces alone will do. The cast
    // matters where char is signed: a Turkish letter such as 0xFE would be negative there and pass
    // for a control character.
    const auto showable = [&](qsizetype i) {
        return !lines[i].isEmpty() && std::none_of(lines[i].begin(), lines[i].end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        });
    };
    QStringList records;
    const auto add = [&](qsizetype name, qsizetype scored) {
        // The whole line is checked before it is cut, so a control character beyond the kept
        // length still rules the name out.
        if (showable(name)) {
            records << tik::fromWindows1254(lines[name].left(tik::kMaxReadNameLength)) + "=" +
                           QString::number(score(scored));
        }
    };
    qsizetype i = 0;
    while (i < lines.size()) {
        if (score(i) < 0) {
            ++i;
            continue;
        }
        // The run is taken as far as it goes, because its length decides the pairing. The line
        // before it, if there is one, is therefore never a score line itself.
        qsizetype runEnd = i;
        while (runEnd < lines.size() && score(runEnd) >= 0) {
            ++runEnd;
        }
        // An odd run gives its first score to the line before it: after "A", the scores 1, 2, 3
        // make A=1 and " 2 "=3. When the run opens the contents, or that line is no name, the
        // first score is dropped, and the rest pair up just the same.
        if ((runEnd - i) % 2 == 1) {
            if (i > 0) {
                add(i - 1, i);
            }
            ++i;
        }
        // An even number of lines is left here, so `i + 1` stays inside the run and `i` ends
        // exactly on `runEnd`.
        for (; i < runEnd; i += 2) {
            add(i, i + 1);
        }
    }
    return records;
}

// The records of the bytes fed to the reader in pieces of `step` bytes.
QStringList listedInPieces(const QByteArray& bytes, qsizetype step) {
    tik::ScoreFileParser parser;
    // The last piece may be shorter than the others. `step` must be above 0, or the loop would not
    // move on.
    for (qsizetype at = 0; at < bytes.size(); at += step) {
        parser.feed(QByteArrayView(bytes).sliced(at, std::min(step, bytes.size() - at)));
    }
    // Only now is it known that no more bytes come: the last line may lack its line end, and a run
    // of score lines can't be paired before its length is settled.
    parser.finish();
    return listed(parser.records());
}

// The records of the bytes fed in two pieces, cut at `cut`, with an empty piece in between.
QStringList listedCutAt(const QByteArray& bytes, qsizetype cut) {
    // `cut` may be anything from 0 to the size. A cut between CR and LF must not make two line
    // ends, and the empty piece must not pass for the end of the contents or of a line.
    tik::ScoreFileParser parser;
    parser.feed(QByteArrayView(bytes).first(cut));
    parser.feed(QByteArrayView());
    parser.feed(QByteArrayView(bytes).sliced(cut));
    parser.finish();
    return listed(parser.records());
}

} // namespace

class TestScoreFormat : public QObject {
    Q_OBJECT
private slots:
    void writesRecordsByteForByte_data();
    void writesRecordsByteForByte();
    void tenGamesMakeTwentyAndThirtyLines();
    void refusesRecordsThatCannotBeReadBack();
    void readsSoundRecords_data();
    void readsSoundRecords();
    void readsRandomBytesByTheRule();
};

// A record in the score file is the name line and the score line, with a space on either side of
// the number. The log adds a third line, the class text, which is empty when there is none.
void TestScoreFormat::writesRecordsByteForByte_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("score");
    QTest::addColumn<QString>("classText");
    QTest::addColumn<QByteArray>("fileBytes");
    QTest::addColumn<QByteArray>("logBytes");

    const QByteArray kus = QByteArray::fromHex("4B75FE0D0A2039383736200D0A");
    QTest::newRow("Kuş 9876") << QStringLiteral("Kuş") << qint64(9876) << QString() << kus
                              << kus + "\r\n";
    QTest::newRow("score 0") << QStringLiteral("Ali") << qint64(0) << QString()
                             << QByteArray("Ali\r\n 0 \r\n") << QByteArray("Ali\r\n 0 \r\n\r\n");
    // Sixteen characters are just short enough to be written whole, one byte each. The literals
    // are split after some escapes because a hex escape takes in every hex digit that follows:
    // "\xC7a" would be read as one escape.
    QTest::newRow("16 characters")
        << QStringLiteral("Çağrı Şenyüzoğlu") << qint64(12345) << QString()
        << QByteArray("\xC7"
                      "a\xF0r\xFD \xDE"
                      "eny\xFCzo\xF0lu\r\n 12345 \r\n")
        << QByteArray("\xC7"
                      "a\xF0r\xFD \xDE"
                      "eny\xFCzo\xF0lu\r\n 12345 \r\n\r\n");
    // The cut to 16 is made on writing; the reader keeps up to 32 characters, so files with longer
    // names can still be read.
    QTest::newRow("20 characters cut to 16")
        << QStringLiteral("ABCDEFGHIJKLMNOPQRST") << qint64(77) << QString()
        << QByteArray("ABCDEFGHIJKLMNOP\r\n 77 \r\n")
        << QByteArray("ABCDEFGHIJKLMNOP\r\n 77 \r\n\r\n");
    QTest::newRow("leading spaces, class text")
        << QStringLiteral("  Ali") << qint64(5) << QStringLiteral("5A")
        << QByteArray("  Ali\r\n 5 \r\n") << QByteArray("  Ali\r\n 5 \r\n5A\r\n");
}

void TestScoreFormat::writesRecordsByteForByte() {
    QFETCH(QString, name);
    QFETCH(qint64, score);
    QFETCH(QString, classText);
    QFETCH(QByteArray, fileBytes);
    QFETCH(QByteArray, logBytes);

    QTemporaryDir dir;
    const QString user = dir.filePath(QStringLiteral("user"));
    ScoreFiles files = ScoreFiles::forProgram({}, dir.path(), user);
    QCOMPARE(files.recordGame(name, score, classText), ScoreFiles::Outcome::Saved);

    QCOMPARE(readFile(dir.filePath(ScoreFiles::kScoreFileName)), fileBytes);
    QCOMPARE(readFile(dir.filePath(ScoreFiles::kScoreLogName)), logBytes);
    // The game went to the program folder, so the user folder, which is only the second place,
    // must not even be created.
    QVERIFY(!QFileInfo::exists(user));
    QCOMPARE(files.folder(), dir.path());
    // Compared with `recordableName(name)` rather than the name, since a name of 20 characters
    // comes back as the 16 that were written.
    QCOMPARE(listed(files.readScoreFile()),
             QStringList{tik::recordableName(name) + QLatin1Char('=') + QString::number(score)});
}

void TestScoreFormat::tenGamesMakeTwentyAndThirtyLines() {
    QTemporaryDir dir;
    ScoreFiles files = ScoreFiles::forProgram({}, dir.path(), dir.filePath(QStringLiteral("user")));
    for (int game = 1; game <= 10; ++game) {
        QCOMPARE(files.recordGame(QStringLiteral("Oyuncu %1").arg(game), game * 111, QString()),
                 ScoreFiles::Outcome::Saved);
    }
    // Two lines a game in the score file and three in the log, where the empty class text still
    // takes a line.
    QCOMPARE(crlfLines(readFile(dir.filePath(ScoreFiles::kScoreFileName))), 20);
    QCOMPARE(crlfLines(readFile(dir.filePath(ScoreFiles::kScoreLogName))), 30);
    const tik::ScoreList read = files.readScoreFile();
    QCOMPARE(read.size(), std::size_t(10));
    // Reading keeps the file's order, so the game recorded last is at the back: 10 * 111 = 1110.
    QCOMPARE(read.back(), (ScoreRecord{QStringLiteral("Oyuncu 10"), 1110}));
}

void TestScoreFormat::refusesRecordsThatCannotBeReadBack() {
    QTemporaryDir dir;
    ScoreFiles files = ScoreFiles::forProgram({}, dir.path(), dir.filePath(QStringLiteral("user")));
    // An empty name would be written as a blank line, which the reader takes for no name, and "-5"
    // does not match a score line. Both are refused before the score file is created.
    QCOMPARE(files.recordGame(QString(), 100, QString()), ScoreFiles::Outcome::NotSaved);
    QCOMPARE(files.recordGame(QStringLiteral("Ali"), -5, QString()), ScoreFiles::Outcome::NotSaved);
    QVERIFY(!QFileInfo::exists(dir.filePath(ScoreFiles::kScoreFileName)));
}

void TestScoreFormat::readsSoundRecords_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("records");

    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("CR LF, code page") << QByteArray("Ku\xFE\r\n 9876 \r\n\xDE\x65vval\r\n 0 \r\n")
                                      << QStringList{"Kuş=9876", "Şevval=0"};
    // "007" has no spaces around it and so is a name, not a score.
    QTest::newRow("leading spaces, spaces only, 007")
        << QByteArray("  Ali\r\n 5 \r\n   \r\n 6 \r\n007\r\n 12 \r\n")
        << QStringList{"  Ali=5", "   =6", "007=12"};
    QTest::newRow("LF ends") << QByteArray("A\n 1 \nB\n 2 \n") << QStringList{"A=1", "B=2"};
    QTest::newRow("CR ends") << QByteArray("A\r 1 \rB\r 2 \r") << QStringList{"A=1", "B=2"};
    // The last line has no line end but has its closing space, so it counts as a whole score line.
    QTest::newRow("mixed ends, no final line end")
        << QByteArray("A\r 1 \nB\r\n 2 \n\nC\r\n 3 ") << QStringList{"A=1", "B=2", "C=3"};
    // A score line is written with a space on either side: "2" is a hand edit, " 3" a torn
    // write; neither is a score.
    QTest::newRow("score lines without their spaces")
        << QByteArray("A\r\n 1 \r\nB\r\n2\r\nC\r\n 3") << QStringList{"A=1"};
    QTest::newRow("odd number of items") << QByteArray("A\r\n 1 \r\nB\r\n") << QStringList{"A=1"};
    QTest::newRow("scores that are not whole numbers")
        << QByteArray("A\r\n12a\r\nB\r\n-5\r\nC\r\n1.5\r\nD\r\n\r\nE\r\n 7 \r\n")
        << QStringList{"E=7"};
    // 9223372036854775808 is one more than a qint64 holds, so its line is no score and A is left
    // without a record. One less is the largest score that is read.
    QTest::newRow("score too big for 64 bits")
        << QByteArray("A\r\n 9223372036854775808 \r\nB\r\n 9223372036854775807 \r\n")
        << QStringList{"B=9223372036854775807"};
    QTest::newRow("blank lines between records")
        << QByteArray("\r\n\r\nA\r\n 1 \r\n\r\n\nB\r\n 2 \r\n\r\n") << QStringList{"A=1", "B=2"};
    // Only the line directly before a score can be its name, so a name that lost its score costs
    // one record and doesn't shift the ones after it.
    QTest::newRow("split record resynchronises")
        << QByteArray("Ali\r\nVeli\r\n 3 \r\n") << QStringList{"Veli=3"};
    static const char junk[] =
        "A\r\n 1 \r\n\x00\x01\xFF\x00junk\r\n 9 \r\n\x00\x00\x00\r\nB\r\n 2 \r\n";
    // The length is passed because the contents hold NUL bytes, at the first of which a plain C
    // string would end; the 1 taken off is the literal's own closing NUL. The score 9 is dropped
    // with the junk line before it, which has control characters.
    QTest::newRow("binary junk and NUL bytes")
        << QByteArray(junk, sizeof junk - 1) << QStringList{"A=1", "B=2"};
    // A record is never dropped for the length of its name: it is kept, cut to 32 characters.
    QTest::newRow("name of 17 characters") << QByteArray("ABCDEFGHIJKLMNOPQ\r\n 1 \r\nB\r\n 2 \r\n")
                                           << QStringList{"ABCDEFGHIJKLMNOPQ=1", "B=2"};
    // The reader does not detect UTF-8: each byte becomes one Windows-1254 character, so the name
    // comes out garbled, but the record and its score are kept.
    QTest::newRow("Turkish name saved as UTF-8: 26 bytes")
        << QByteArray("\xC5\x9E\xC3\xBCkr\xC3\xBC \xC3\x96\xC4\x9F\xC3\xBCt\xC3\xA7\xC3\xBC"
                      "o\xC4\x9Flu\r\n 1500 \r\n")
        << QStringList{tik::fromWindows1254("\xC5\x9E\xC3\xBCkr\xC3\xBC \xC3\x96\xC4\x9F\xC3\xBCt"
                                            "\xC3\xA7\xC3\xBCo\xC4\x9Flu") +
                       "=1500"};
    // The long name is cut to its first 32 characters and still gets its score. The closing
    // megabyte of spaces has no digit, so it is no score line, and no score follows to make it a
    // name.
    QTest::newRow("line of 1 MB") << (QByteArray(1 << 20, 'x') + "\r\n 4 \r\nA\r\n 1 \r\n" +
                                      QByteArray(1 << 20, ' '))
                                  << QStringList{QString(32, QLatin1Char('x')) + "=4", "A=1"};
    // Score lines in a row are paired from the last: an odd run takes the line before it.
    QTest::newRow("odd run of score lines") << QByteArray("A\r\n 1 \r\n 2 \r\n 3 \r\nB\r\n 4 \r\n")
                                            << QStringList{"A=1", " 2 =3", "B=4"};
    // Four score lines pair among themselves, and A gets none of them.
    QTest::newRow("even run of score lines")
        << QByteArray("A\r\n 1 \r\n 2 \r\n 3 \r\n 4 \r\n") << QStringList{" 1 =2", " 3 =4"};
    // The blank line can't be a name, so the score 1 goes with it, while 2 and 3 still pair.
    QTest::newRow("odd run after a line that is no name")
        << QByteArray("\r\n 1 \r\n 2 \r\n 3 \r\n") << QStringList{" 2 =3"};
    // B is followed by three score lines: it takes 6, and the line with the 7 becomes the name for
    // 8. Cut to 32 characters, that name is spaces only, as 40 of them stand before the 7.
    QTest::newRow("score lines longer than 32 bytes")
        << ("A\r\n" + QByteArray(40, ' ') + "5 \r\nB\r\n 6" + QByteArray(40, ' ') + "\r\n" +
            QByteArray(40, ' ') + "7 \r\n 8 \r\n")
        << QStringList{"A=5", "B=6", QString(32, QLatin1Char(' ')) + "=8"};
    // The values on both sides of the largest unsigned 32-bit number must come back unchanged,
    // also when a score line serves as a name.
    QTest::newRow("Scores around 32 bits")
        << QByteArray("A\r\n 4294967294 \r\nB\r\n 4294967295 \r\nC\r\n 4294967296 \r\n"
                      " 4294967295 \r\n 4294967297 \r\n")
        << QStringList{"A=4294967294", "B=4294967295", "C=4294967296", " 4294967295 =4294967297"};
}

void TestScoreFormat::readsSoundRecords() {
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, records);

    QTemporaryDir dir;
    const QString path = dir.filePath(ScoreFiles::kScoreFileName);
    writeFile(path, contents);
    QCOMPARE(listed(ScoreFiles::forProgram({}, dir.path(), dir.filePath("user")).readScoreFile()),
             records);
    QCOMPARE(readFile(path), contents); // reading changes nothing

    // However the contents come, a piece at a time, the records are the same.
    QCOMPARE(listed(tik::parseScoreFile(contents)), records);
    // Pieces of one byte split every CR LF and every number; the longer ones move the cuts to
    // other spots.
    for (const qsizetype step : {1, 2, 3, 5, 64}) {
        QCOMPARE(listedInPieces(contents, step), records);
    }
    // Each cut reads the contents again in full, so the work grows with the square of the size.
    // The limit keeps the megabyte row out.
    if (contents.size() <= 512) {
        for (qsizetype cut = 0; cut <= contents.size(); ++cut) {
            QCOMPARE(listedCutAt(contents, cut), records);
        }
    }
}

// Random contents made of the bytes that matter to the pairing: long runs of score lines, names
// that look like scores, control characters, every kind of line end, lines past 32 bytes.

void TestScoreFormat::readsRandomBytesByTheRule() {
    // Repeated entries are weights: 3 of the 11 are spaces and 2 are LF, so that whole score lines
    // turn up often enough. The list has no closing NUL, so `sizeof` counts just these bytes.
    static const char kAlphabet[] = {' ', ' ', ' ', '1', '7', '0', 'A', '\r', '\n', '\n', '\x01'};
    QRandomGenerator random(20241213);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes;
        // The upper bound is not included: round 0 gives empty contents, round 199 up to 199
        // bytes, and then the bound starts over.
        const int size = random.bounded(1 + round % 200);
        for (int k = 0; k < size; ++k) {
            bytes += kAlphabet[random.bounded(int(sizeof kAlphabet))];
        }
        const QStringList expected = pairedByTheRule(bytes);
        const qsizetype step = 1 + random.bounded(9);
        if (listed(tik::parseScoreFile(bytes)) != expected ||
            listedInPieces(bytes, step) != expected) {
            // Percent encoding keeps control characters and line ends readable in the message, so
            // the failing contents can be copied into a row of their own.
            QFAIL(qPrintable(QStringLiteral("round %1: %2")
                                 .arg(round)
                                 .arg(QString::fromLatin1(bytes.toPercentEncoding()))));
        }
    }
}

// Runs with a QCoreApplication only, so no display is needed.
QTEST_GUILESS_MAIN(TestScoreFormat)

#include "test_score_format.moc"
