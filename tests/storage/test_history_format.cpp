// Tests of the games' history format: the exact bytes of a line, the way back for every kind of
// name, and the reader on damaged, foreign and mixed contents.
#include "storage/history_format.h"

#include <QRandomGenerator>
#include <QtTest>

using tik::HistoryFilter;
using tik::HistoryRecord;

// Builds games with fixed values, turns them into history lines and edits the bytes, then checks
// what the reader makes of them. The rows come from the *_data slots, which Qt Test calls before
// the test of the same name, and each row is fetched there by its column names. game() supplies
// the record the expected bytes are spelled out from, so its values and those literals must change
// together. The rows of reader_data() serve two tests: one reads them whole, the other in pieces.
// HistoryRecord is declared as a metatype because addColumn and QFETCH carry it inside a QVariant.
Q_DECLARE_METATYPE(HistoryRecord)

namespace {

// Gives a record that is valid as it stands, so that a test changes only the field it is about.
// The class is empty unless given, which puts ";;" into the written line; one row of reader_data()
// relies on that to slip a class in.
HistoryRecord game(const QString& name, const QString& classText = {}) {
    HistoryRecord record;
    // A fixed offset instead of local time keeps the written "+03:00" the same on a machine in any
    // time zone.
    record.playedAt = QDateTime(QDate(2026, 12, 14), QTime(10, 23, 5), Qt::OffsetFromUTC, 3 * 3600);
    record.name = name;
    record.classText = classText;
    record.account = QStringLiteral("ogrenci1");
    record.computer = QStringLiteral("lab-pc-07");
    record.total = 9876;
    // The times must add up to the total, or the reader counts the line as damaged: 1500 + 2004 +
    // 3372 + 3000 = 9876, written as 98,76. Change one of them and the total has to follow.
    record.taskTimes = {1500, 2004, 3372, 3000};
    record.wrongMoves = {1, 0, 4, 2};
    record.version = QStringLiteral("1.0.0");
    return record;
}

// Adds the line end that a history line carries, so the expected bytes below can be written
// without it.
QByteArray crlf(const char* text) {
    return QByteArray(text) + "\r\n";
}

// Reduces the records to their names in file order, which lets a reader row state its result as a
// short list. A lost, doubled or reordered game shows; a wrong value in another field does not.
QStringList namesOf(const std::vector<HistoryRecord>& records) {
    QStringList names;
    for (const auto& record : records)
        names << record.name;
    return names;
}

} // namespace

class TestHistoryFormat : public QObject {
    Q_OBJECT
private slots:
    void header();
    void line_data();
    void line();
    void roundTrip_data();
    void roundTrip();
    void reader_data();
    void reader();
    void readerByHeader_data();
    void readerByHeader();
    void readerInPieces_data();
    void readerInPieces();
    void filter_data();
    void filter();
    void damagedAtRandom();
};

// Pins the header byte for byte: the byte-order mark, 17 titles and CR LF. The reader finds
// columns by these titles, and rows further down replace some of them by their text, so a renamed
// title has to be renamed there too.
void TestHistoryFormat::header() {
    QCOMPARE(tik::historyHeader(),
             QByteArray("\xEF\xBB\xBF") +
                 QStringLiteral("Tarih;Ad;Sınıf;Hesap;Bilgisayar;Toplam;Tıklama;Çift tıklama;"
                                "Rakamlar;Renkler;Tıklama hatası;Çift tıklama hatası;Rakam "
                                "basışı fazlası;Renk hatası;Sürüm;Giriş;Renk yardımı\r\n")
                     .toUtf8());
    // The header is no record.
    QVERIFY(tik::parseHistory(tik::historyHeader()).empty());
}

// Each row pairs a record with its literal bytes. The expected side is never computed with
// historyLine(), since a mistake in the writer would then agree with itself.
void TestHistoryFormat::line_data() {
    QTest::addColumn<HistoryRecord>("record");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("plain") << game(QStringLiteral("Ayşe Öztürk"), QStringLiteral("5A"))
                           << QStringLiteral("2026-12-14T10:23:05+03:00;Ayşe Öztürk;5A;ogrenci1;"
                                             "lab-pc-07;98,76;15,00;20,04;33,72;30,00;1;0;4;2;"
                                             "1.0.0;fare;hayır\r\n")
                                  .toUtf8();
    // Numbers below one whole need their zeros: 7 is written as 0,07 and 0 as 0,00. The times
    // still add up, 0 + 5 + 1 + 1 = 7. The offset is -19800 seconds, which must come out as
    // -05:30, with the minutes counted in the same direction as the hours.
    HistoryRecord small = game(QStringLiteral("Ali"));
    small.playedAt =
        QDateTime(QDate(2027, 1, 2), QTime(8, 0, 0), Qt::OffsetFromUTC, -(5 * 3600 + 1800));
    small.total = 7;
    small.taskTimes = {0, 5, 1, 1};
    small.wrongMoves = {0, 0, 0, 0};
    QTest::newRow("small times, negative offset")
        << small
        << crlf("2027-01-02T08:00:00-05:30;Ali;;ogrenci1;lab-pc-07;0,07;0,00;0,05;0,01;0,01;0;0;0;"
                "0;1.0.0;fare;hayır");
    // UTC is written as the offset +00:00, not as "Z", and 999 milliseconds are cut off, not
    // rounded: the second stays 05.
    HistoryRecord utc = game(QStringLiteral("Ali"));
    utc.playedAt = QDateTime(QDate(2026, 12, 14), QTime(7, 23, 5, 999), Qt::UTC);
    QTest::newRow("UTC, milliseconds dropped")
        << utc
        << crlf("2026-12-14T07:23:05+00:00;Ali;;ogrenci1;lab-pc-07;98,76;15,00;20,04;33,72;30,00;1;"
                "0;4;2;1.0.0;fare;hayır");
    // A text holding the separator or a quote is put in quotes and its own quotes are doubled, so
    // a;b "c" becomes "a;b ""c""".
    QTest::newRow("separator and quote") << game(QStringLiteral("a;b \"c\""))
                                         << crlf("2026-12-14T10:23:05+03:00;\"a;b \"\"c\"\"\";;"
                                                 "ogrenci1;lab-pc-07;98,76;15,00;20,04;33,72;30,"
                                                 "00;1;0;4;2;1.0.0;fare;hayır");
    HistoryRecord touch = game(QStringLiteral("Ali"));
    touch.byTouch = true;
    QTest::newRow("played by touch")
        << touch
        << crlf("2026-12-14T10:23:05+03:00;Ali;;ogrenci1;lab-pc-07;98,76;15,00;20,04;33,72;30,00;1;"
                "0;4;2;1.0.0;dokunmatik;hayır");
    // A text that a spreadsheet could take for a formula gets an apostrophe in front and quotes
    // around it: =1+1 is written as "'=1+1". The reader has to take both off again, which
    // roundTrip() checks.
    QTest::newRow("formula") << game(QStringLiteral("=1+1"))
                             << crlf("2026-12-14T10:23:05+03:00;\"'=1+1\";;ogrenci1;lab-pc-07;98,"
                                     "76;15,00;20,04;33,72;30,00;1;0;4;2;1.0.0;fare;hayır");
    QTest::newRow("at sign") << game(QStringLiteral("@SUM(1)"))
                             << crlf("2026-12-14T10:23:05+03:00;\"'@SUM(1)\";;ogrenci1;lab-pc-07;"
                                     "98,76;15,00;20,04;33,72;30,00;1;0;4;2;1.0.0;fare;hayır");
    HistoryRecord helped = game(QStringLiteral("Ali"));
    helped.colourHelp = true;
    QTest::newRow("colour help on")
        << helped
        << crlf("2026-12-14T10:23:05+03:00;Ali;;ogrenci1;lab-pc-07;98,76;15,00;20,04;33,72;30,00;1;"
                "0;4;2;1.0.0;fare;evet");
}

// Compares the whole line, so a changed order of fields, a missing column or another line end
// fails as surely as a wrong value.
void TestHistoryFormat::line() {
    QFETCH(HistoryRecord, record);
    QFETCH(QByteArray, bytes);
    QCOMPARE(tik::historyLine(record), bytes);
}

// The names cover what the writer has to alter (separators, quotes, formula starts, line breaks)
// and what it must leave alone, such as the zeros of "007" and outer spaces. Those that begin with
// an apostrophe, like '=zaten, make the reader tell a mark the writer added from one that belongs
// to the name.
void TestHistoryFormat::roundTrip_data() {
    QTest::addColumn<HistoryRecord>("record");

    for (const char* name : {"Ayşe Öztürk", "İĞÜŞÖÇığüşöç", "007",     "  boşluklu  ", "a;b",
                             "\"tırnak\"",  "a\"b",         "=1+1",    "+90 555",      "-5",
                             "@SUM(1)",     "\tsekme",      "\rsatır", "'kesme",       "''=iki",
                             "'=zaten",     "a\r\nb",       "a\nb;c",  "emoji 😀",      "x"}) {
        // The row's label with its control characters written out, for a readable log.
        const QByteArray label =
            QByteArray(name).replace('\r', "\\r").replace('\n', "\\n").replace('\t', "\\t");
        QTest::newRow(label.constData()) << game(QString::fromUtf8(name));
    }
    // Quoting and marking apply to each text column, not just the name: here the class and account
    // start like formulas, the computer holds a separator and the version holds quotes.
    HistoryRecord fields = game(QStringLiteral("Ali"), QStringLiteral("=5A"));
    fields.account = QStringLiteral("-hesap");
    fields.computer = QStringLiteral("pc;1");
    fields.version = QStringLiteral("1.0.0 \"deneme\"");
    QTest::newRow("every text field") << fields;
    // The total is beyond 32 bits, so a narrower type anywhere on the way out or back would show.
    // It still adds up: 123456789000 + 4 + 4 + 4 = 123456789012.
    HistoryRecord big = game(QStringLiteral("Ali"));
    big.total = 123456789012;
    big.taskTimes = {123456789000, 4, 4, 4};
    big.wrongMoves = {999, 0, 123456, 7};
    QTest::newRow("big numbers") << big;
}

// Writes a record, reads it back and expects the same one, apart from line breaks in the name. One
// CR, one LF and a CR LF at the end together prove that no break is left inside the line.
void TestHistoryFormat::roundTrip() {
    QFETCH(HistoryRecord, record);
    const QByteArray line = tik::historyLine(record);
    // A record is one line: a line break in a text is written as a space.
    QCOMPARE(line.count('\n'), 1);
    QCOMPARE(line.count('\r'), 1);
    QVERIFY(line.endsWith("\r\n"));
    // CR and LF are each replaced on their own, so "a\r\nb" is expected back as "a", two spaces
    // and "b".
    HistoryRecord expected = record;
    expected.name.replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The line is read twice in a row, which also shows that the first record ends where it should
    // and leaves nothing over for the second.
    const auto records = tik::parseHistory(tik::historyHeader() + line + line);
    QCOMPARE(records.size(), std::size_t(2));
    QCOMPARE(records[0], expected);
    QCOMPARE(records[0].name, expected.name);
    // QDateTime's == compares moments, so 10:23 at +03:00 equals 07:23 in UTC. The offset and the
    // date are compared separately to prove that the local time of the game survives.
    QCOMPARE(records[0].playedAt.offsetFromUtc(), record.playedAt.offsetFromUtc());
    QCOMPARE(records[0].playedAt.date(), record.playedAt.date());
    QCOMPARE(records[1], expected);
}

// Each row gives the contents, the names that must be read and the number of damaged lines. The
// contents start from lines the writer made, with one thing changed, so what is rejected is down
// to that change. readerInPieces_data() takes these rows over as well.
void TestHistoryFormat::reader_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("damaged");

    const QByteArray ali = tik::historyLine(game(QStringLiteral("Ali")));
    const QByteArray ayse = tik::historyLine(game(QStringLiteral("Ayşe")));
    const QByteArray header = tik::historyHeader();
    const QStringList both{QStringLiteral("Ali"), QStringLiteral("Ayşe")};
    const auto lf = [](QByteArray bytes) { return bytes.replace("\r\n", "\n"); };

    QTest::newRow("empty") << QByteArray() << QStringList() << 0;
    QTest::newRow("header only") << header << QStringList() << 0;
    QTest::newRow("sound") << header + ali + ayse << both << 0;
    // The byte-order mark is three bytes long, so mid(3) starts at the first title.
    QTest::newRow("no byte-order mark") << header.mid(3) + ali + ayse << both << 0;
    QTest::newRow("no header") << ali + ayse << both << 0;
    QTest::newRow("LF line ends") << lf(header + ali + ayse) << both << 0;
    QTest::newRow("last line without its end") << header + ali + ayse.chopped(2) << both << 0;
    // Forty bytes end inside the account: 26 for the date and its separator, 5 for "Ayşe" in
    // UTF-8, 2 separators, then "ogrenci". The torn rest counts as one damaged line although it
    // has no line end.
    QTest::newRow("cut short") << header + ali + ayse.left(40) << QStringList{"Ali"} << 1;
    // An append always starts a line of its own (see appendLocked).
    QTest::newRow("cut inside a line")
        << header + ali.left(30) + "\r\n" + ayse << QStringList{"Ayşe"} << 1;
    QTest::newRow("empty lines") << header + "\r\n" + ali + "\r\n\r\n" + ayse << both << 0;
    QTest::newRow("garbage line") << header + "\x01\xFF\xFE;;;\r\n" + ali + ayse << both << 1;
    QTest::newRow("stray quote") << header + "2026;\"Ali;x\r\n" + ali + ayse << both << 1;
    // The next quoted name must not serve as the closing quote of the broken line. If quotes were
    // paired across line ends, the sound lines in between would be swallowed.
    QTest::newRow("stray quote before a quoted name")
        << header + "2026;\"kırık\r\n" + ali + tik::historyLine(game(QStringLiteral("=1+1")))
        << QStringList{"Ali", "=1+1"} << 1;
    // QByteArray::replace() changes the array in place, so these rows work on a copy of the const
    // line.
    QTest::newRow("quote inside a plain field")
        << header + QByteArray(ali).replace("Ali", "A\"li") + ayse << QStringList{"Ayşe"} << 1;
    // This leaves 16 fields, as many as the row without the colour help, which is read. The number
    // alone does not decide: here the later values have moved one place to the left, and "1.0.0"
    // stands where a count belongs.
    QTest::newRow("a field too few")
        << header + QByteArray(ali).replace(";1;0;4;", ";1;0;") + ayse << QStringList{"Ayşe"} << 1;
    QTest::newRow("an older program's line, without Giriş")
        << header + QByteArray(ali).replace(";fare;hay\xC4\xB1r", "") + ayse << both << 0;
    // A line written before the colour help's column: read, with the help off.
    QTest::newRow("without the colour help")
        << header + QByteArray(ali).replace(";hay\xC4\xB1r", "") + ayse << both << 0;
    QTest::newRow("played by touch")
        << header + QByteArray(ali).replace(";fare;", ";dokunmatik;") + ayse << both << 0;
    QTest::newRow("neither mouse nor touch")
        << header + QByteArray(ali).replace(";fare;", ";kalem;") + ayse << QStringList{"Ayşe"} << 1;
    QTest::newRow("colour help neither evet nor hayır")
        << header + QByteArray(ali).replace(";hay\xC4\xB1r", ";belki") + ayse << QStringList{"Ayşe"}
        << 1;
    QTest::newRow("a field too many")
        << header + QByteArray(ali).replace("1.0.0", "1.0.0;x") + ayse << QStringList{"Ayşe"} << 1;
    // Both numbers are well formed; only the sum gives the line away, as the four times make 98,76
    // and not 98,77.
    QTest::newRow("times not adding up")
        << header + QByteArray(ali).replace("98,76", "98,77") + ayse << QStringList{"Ayşe"} << 1;
    QTest::newRow("decimal point")
        << header + QByteArray(ali).replace("15,00", "15.00") + ayse << QStringList{"Ayşe"} << 1;
    QTest::newRow("one decimal") << header + QByteArray(ali).replace(";15,00;", ";15,0;") + ayse
                                 << QStringList{"Ayşe"} << 1;
    QTest::newRow("negative count")
        << header + QByteArray(ali).replace(";1;0;4;", ";-1;0;4;") + ayse << QStringList{"Ayşe"}
        << 1;
    QTest::newRow("date without offset")
        << header + QByteArray(ali).replace("+03:00", "") + ayse << QStringList{"Ayşe"} << 1;
    QTest::newRow("impossible date")
        << header + QByteArray(ali).replace("2026-12-14", "2026-02-30") + ayse
        << QStringList{"Ayşe"} << 1;
    QTest::newRow("empty name") << header + QByteArray(ali).replace(";Ali;", ";;") + ayse
                                << QStringList{"Ayşe"} << 1;
    // A header in the middle, byte-order mark included, is neither a record nor damage.
    QTest::newRow("two files joined") << header + ali + header + ayse << both << 0;
    // As an older program wrote it: a quote never takes a line break along, so the line is
    // two damaged ones.
    QTest::newRow("line break inside a quoted name")
        << header + QByteArray(ali).replace(";Ali;", ";\"a\r\nb\";") + ali << QStringList{"Ali"}
        << 2;
    QTest::newRow("classes, quoted and marked texts")
        << header + tik::historyLine(game(QStringLiteral("Ali; Veli"), QStringLiteral("5A"))) +
               tik::historyLine(game(QStringLiteral("Şule"), QStringLiteral("5B"))) +
               tik::historyLine(game(QStringLiteral("-Can"), QStringLiteral("5A"))) +
               tik::historyLine(game(QStringLiteral(" İz "), QStringLiteral("5A")))
        << QStringList{"Ali; Veli", "Şule", "-Can", " İz "} << 0;
    // These lines are valid but differ from what historyLine() would write, so they are read
    // without being "as written". readerInPieces() depends on such rows to tell the two cases
    // apart.
    QTest::newRow("written otherwise: leading zeros, -00:00, lone CR")
        << header + QByteArray(ali).replace("98,76", "098,76").replace("+03:00", "-00:00") +
               QByteArray(ayse).replace("\r\n", "\r")
        << both << 0;
    QTest::newRow("a quoted class that takes a line break along")
        << header + QByteArray(ali).replace(";;", ";\"5\r\nA\";") + ayse << QStringList{"Ayşe"}
        << 2;
    // A quote opened on one line and closed lines later spoils those two lines, no others.
    QByteArray many;
    QStringList manyNames;
    for (int i = 0; i < 20; ++i) {
        many += ali;
        manyNames << QStringLiteral("Ali");
    }
    // The opening line and the closing line are damaged, and all 20 games between them as well as
    // the one after are read: 21 names and a count of 2.
    QTest::newRow("stray quote closed 20 lines later")
        << header + "2026-12-14;\"Ali;x\r\n" + many + "kapan\xC4\xB1\xC5\x9F\";y\r\n" + ayse
        << manyNames + QStringList{"Ayşe"} << 2;
    // With no line end behind it, this last line can only be judged once the input is known to be
    // over, so its damage depends on finish().
    QTest::newRow("unclosed quote at the end")
        << header + ali + ayse + "2026-12-14T10:23:05+03:00;\"Can;5A;" << both << 1;
    QTest::newRow("unclosed quote on the last line with its end")
        << header + ali + ayse + "2026-12-14T10:23:05+03:00;\"Can\r\n"
        << both << 1;
    // Versions mixed: the columns are found by their titles.
    QTest::newRow("a newer header: a column more at the end")
        << header.chopped(2) + ";Okul\r\n" + ali.chopped(2) + ";Merkez\r\n" + ayse << both << 0;
    // The second line has no field for the added column: 17 fields stand under 18 titles, and the
    // line must still be read.
    QTest::newRow("a newer header: a column more in the middle")
        << QByteArray(header).replace(";Toplam;", ";Toplam;Okul;") +
               QByteArray(ali).replace(";98,76;", ";98,76;Merkez;") + ayse
        << both << 0;
    QTest::newRow("an older header, without the later columns")
        << QByteArray(header).replace(";Giri\xC5\x9F;Renk yard\xC4\xB1m\xC4\xB1", "") +
               QByteArray(ali).replace(";fare;hay\xC4\xB1r", "") + ayse
        << both << 0;
    QTest::newRow("a header without a column every line has")
        << QByteArray(header).replace(";Hesap;", ";") + QByteArray(ali).replace(";ogrenci1;", ";") +
               ayse
        << both << 0;
}

// Checks the names through parseHistory() and the damage through a parser of its own, since
// parseHistory() returns only the records.
void TestHistoryFormat::reader() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, names);
    QFETCH(int, damaged);
    QCOMPARE(namesOf(tik::parseHistory(bytes)), names);
    // Every line that is not a record, a header or empty is counted, narrowed or not.
    HistoryFilter nobody;
    // No row has a game of this name, so this filter turns every record down. The count must stay
    // the same, which means a line may not be skipped unchecked just because the filter would not
    // want it.
    nobody.name = QStringLiteral("Kimse");
    for (const HistoryFilter& filter : {HistoryFilter(), nobody}) {
        tik::HistoryParser parser([](const HistoryRecord&, const tik::HistoryLine&) {}, filter);
        parser.feed(bytes);
        // finish() has to come before damaged(): an unfinished last line is counted only then.
        parser.finish();
        QCOMPARE(parser.damaged(), qint64(damaged));
    }
}

// Under any header, the records read are the games written, whatever columns it adds, lacks or
// moves: a column it lacks reads as nothing, one it adds is passed over.
void TestHistoryFormat::readerByHeader_data() {
    QTest::addColumn<QByteArray>("titleFrom");
    QTest::addColumn<QByteArray>("titleTo");
    QTest::addColumn<QByteArray>("lineFrom");
    QTest::addColumn<QByteArray>("lineTo");
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("byTouch");

    const QByteArray help = "Renk yard\xC4\xB1m\xC4\xB1";
    const QByteArray input = "Giri\xC5\x9F";
    QTest::newRow("today's") << QByteArray() << QByteArray() << QByteArray() << QByteArray()
                             << QStringLiteral("ogrenci1") << true;
    QTest::newRow("a column more at the end")
        << ";" + help << ";" + help + ";Okul" << QByteArray(";hay\xC4\xB1r")
        << QByteArray(";hay\xC4\xB1r;Merkez") << QStringLiteral("ogrenci1") << true;
    QTest::newRow("a column more in the middle")
        << QByteArray(";Hesap;") << QByteArray(";Hesap;Okul;") << QByteArray(";ogrenci1;")
        << QByteArray(";ogrenci1;Merkez;") << QStringLiteral("ogrenci1") << true;
    // Titles and values trade places together. A reader that went by position would find "hayır"
    // where it expects the kind of input and give the line up.
    QTest::newRow("the later columns in another order")
        << ";" + input + ";" + help << ";" + help + ";" + input
        << QByteArray(";dokunmatik;hay\xC4\xB1r") << QByteArray(";hay\xC4\xB1r;dokunmatik")
        << QStringLiteral("ogrenci1") << true;
    QTest::newRow("without the account")
        << QByteArray(";Hesap;") << QByteArray(";") << QByteArray(";ogrenci1;") << QByteArray(";")
        << QString() << true;
    // The game was played by touch, but without the column the reader cannot know and falls back
    // to false.
    QTest::newRow("without Giriş")
        << ";" + input + ";" << QByteArray(";") << QByteArray(";dokunmatik;") << QByteArray(";")
        << QString("ogrenci1") << false;
}

// Applies a row's change to the header and to one line, then reads that line together with an
// unchanged one.
void TestHistoryFormat::readerByHeader() {
    QFETCH(QByteArray, titleFrom);
    QFETCH(QByteArray, titleTo);
    QFETCH(QByteArray, lineFrom);
    QFETCH(QByteArray, lineTo);
    QFETCH(QString, account);
    QFETCH(bool, byTouch);
    HistoryRecord played = game(QStringLiteral("Ali"), QStringLiteral("5A"));
    // Set to true because false is what a missing column reads as; with false, losing the value
    // would go unnoticed.
    played.byTouch = true;
    QByteArray header = tik::historyHeader();
    QByteArray line = tik::historyLine(played);
    // Guards the row itself: if a title or the line's format changes, replace() would find nothing
    // and the test would pass on unaltered bytes. For the row with empty patterns, contains() is
    // true and the replacement is skipped.
    QVERIFY(header.contains(titleFrom));
    QVERIFY(line.contains(lineFrom));
    if (!titleFrom.isEmpty()) {
        header.replace(titleFrom, titleTo);
        line.replace(lineFrom, lineTo);
    }
    HistoryRecord expected = played;
    expected.account = account;
    expected.byTouch = byTouch;
    // Today's program appends its own lines under any header: they read as today's.
    const QByteArray todays = tik::historyLine(game(QStringLiteral("Veli")));
    const auto records = tik::parseHistory(header + line + todays);
    QCOMPARE(records.size(), std::size_t(2));
    QCOMPARE(records[0], expected);
    QCOMPARE(records[1], game(QStringLiteral("Veli")));
}

// Adds the same columns and rows under this test's name; only the bytes are fetched from them.
void TestHistoryFormat::readerInPieces_data() {
    reader_data();
}

// Fed a piece at a time, cut anywhere (inside the byte-order mark, a quoted field, a UTF-8
// sequence, between CR and LF) or a byte at a time, the reader gives exactly the records and
// lines of one piece, narrowed or not; a line said to be as written is historyLine() exactly.
void TestHistoryFormat::readerInPieces() {
    QFETCH(QByteArray, bytes);
    using Read = std::vector<std::pair<HistoryRecord, QByteArray>>;
    // Feeds the contents cut at the given offsets, which must ascend, and returns what the parser
    // hands over. The rest after the last cut is always fed, so an empty list means one single
    // piece. A failed QCOMPARE in the inner callback leaves only that callback; the failure is
    // still recorded and reading goes on.
    const auto read = [&](const QList<qsizetype>& cuts, const HistoryFilter& filter) {
        Read records;
        tik::HistoryParser parser(
            [&](const HistoryRecord& record, const tik::HistoryLine& line) {
                if (line.asWritten)
                    QCOMPARE(tik::historyLine(record), line.bytes.toByteArray());
                records.emplace_back(record, line.bytes.toByteArray());
            },
            filter, tik::HistoryParser::Lines::Checked);
        qsizetype from = 0;
        for (const qsizetype cut : cuts) {
            parser.feed(QByteArrayView(bytes).sliced(from, cut - from));
            from = cut;
        }
        parser.feed(QByteArrayView(bytes).sliced(from));
        parser.finish();
        return records;
    };
    // Narrows to one class. In the row with several classes this keeps three of the four games and
    // drops "Şule" of 5B.
    HistoryFilter fifthA;
    fifthA.classText = QStringLiteral("5A");
    for (const HistoryFilter& filter : {HistoryFilter(), fifthA}) {
        // The uncut reading is the yardstick for all the cut ones, so it is first held against
        // parseHistory() narrowed by matches(). That gives no bytes, hence only the records are
        // compared there.
        const Read whole = read({}, filter);
        Read expected;
        for (const HistoryRecord& record : tik::parseHistory(bytes)) {
            if (filter.matches(record))
                expected.emplace_back(record, QByteArray());
        }
        QCOMPARE(whole.size(), expected.size());
        for (std::size_t i = 0; i < whole.size(); ++i)
            QCOMPARE(whole[i].first, expected[i].first);
        // Cuts at 0 and at the very end are included, so empty pieces are fed too. The pair of
        // cuts below passes a single byte on its own between two larger pieces. Each cut rereads
        // everything, so the work grows with the square of a row's length: keep new rows in
        // reader_data() short.
        for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
            QCOMPARE(read({cut}, filter), whole);
            if (cut + 1 <= bytes.size())
                QCOMPARE(read({cut, cut + 1}, filter), whole);
        }
        QList<qsizetype> everyByte;
        for (qsizetype cut = 1; cut < bytes.size(); ++cut)
            everyByte << cut;
        QCOMPARE(read(everyByte, filter), whole);
        // Copying, a line as written comes without its record; every other as before.
        Read copied;
        tik::HistoryParser copier(
            [&](const HistoryRecord& record, const tik::HistoryLine& line) {
                // For a line as written the record is not looked at in this mode; an empty one is
                // stored as a marker that the loop below recognises.
                copied.emplace_back(line.asWritten ? HistoryRecord() : record,
                                    line.bytes.toByteArray());
            },
            filter, tik::HistoryParser::Lines::Copied);
        copier.feed(bytes);
        copier.finish();
        QCOMPARE(copied.size(), whole.size());
        for (std::size_t i = 0; i < whole.size(); ++i) {
            QCOMPARE(copied[i].second, whole[i].second);
            // A record that was really read has a name, since a line without one is damaged, so it
            // cannot be mistaken for the marker. For a marked line the bytes alone must be enough:
            // they have to equal what historyLine() makes of the record from the checked reading.
            if (copied[i].first != HistoryRecord())
                QCOMPARE(copied[i].first, whole[i].first);
            else
                QCOMPARE(tik::historyLine(whole[i].first), whole[i].second);
        }
    }
}

// A null string or date leaves that condition out. Both ends of the date range are inclusive, so a
// range from the day to the same day matches, and all the conditions given must hold at once.
void TestHistoryFormat::filter_data() {
    QTest::addColumn<QString>("classText");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDate>("since");
    QTest::addColumn<QDate>("until");
    QTest::addColumn<bool>("matches");

    // The game: "Ali", 5A, played on 2026-12-14 at 00:30 in +03:00 (still the 13th in UTC).
    const QDate day(2026, 12, 14);
    QTest::newRow("nothing") << QString() << QString() << QDate() << QDate() << true;
    QTest::newRow("class") << "5A" << QString() << QDate() << QDate() << true;
    QTest::newRow("other class") << "5B" << QString() << QDate() << QDate() << false;
    QTest::newRow("class is exact") << "5a" << QString() << QDate() << QDate() << false;
    QTest::newRow("name") << QString() << "Ali" << QDate() << QDate() << true;
    QTest::newRow("other name") << QString() << "Ayşe" << QDate() << QDate() << false;
    // Half past midnight at +03:00 is 21:30 of the day before in UTC. A filter that went by UTC
    // would fail this row and wrongly match "until the day before".
    QTest::newRow("since that day") << QString() << QString() << day << QDate() << true;
    QTest::newRow("since the next day")
        << QString() << QString() << day.addDays(1) << QDate() << false;
    QTest::newRow("until that day") << QString() << QString() << QDate() << day << true;
    QTest::newRow("until the day before")
        << QString() << QString() << QDate() << day.addDays(-1) << false;
    QTest::newRow("all of them") << "5A"
                                 << "Ali" << day << day << true;
    QTest::newRow("all but the name") << "5A"
                                      << "Veli" << day << day << false;
}

// Writes the game and reads it back before filtering, so matches() sees the date as the parser
// builds it. The line alone is enough, because contents without a header are read as well.
void TestHistoryFormat::filter() {
    QFETCH(QString, classText);
    QFETCH(QString, name);
    QFETCH(QDate, since);
    QFETCH(QDate, until);
    QFETCH(bool, matches);
    HistoryRecord record = game(QStringLiteral("Ali"), QStringLiteral("5A"));
    record.playedAt = QDateTime(QDate(2026, 12, 14), QTime(0, 30), Qt::OffsetFromUTC, 3 * 3600);
    // As read back from a file: the day is the day where it was played.
    record = tik::parseHistory(tik::historyLine(record)).at(0);
    HistoryFilter filter;
    filter.classText = classText;
    filter.name = name;
    // An invalid date in a row means no bound, so the filter keeps its own default instead of
    // being given an invalid day.
    if (since.isValid())
        filter.since = since;
    if (until.isValid())
        filter.until = until;
    QCOMPARE(filter.matches(record), matches);
}

// A history damaged at random (bytes changed, cut, quotes and line ends put in) is read without
// fail; every record read is whole (its times add up) and reads back the same from its own line;
// and a line the damage did not touch is still read.
void TestHistoryFormat::damagedAtRandom() {
    // The fixed seed makes each run damage the same bytes in the same way, so a failure can be
    // repeated.
    QRandomGenerator random(20261214);
    QByteArray sound = tik::historyHeader();
    for (const char* name : {"Ayşe", "=1+1", "a;b \"c\"", "\tx", "satır\r\nbaşı", "Ali"}) {
        sound += tik::historyLine(game(QString::fromUtf8(name), QStringLiteral("5A")));
    }
    const QByteArray last = tik::historyLine(game(QStringLiteral("Son")));
    // Bytes that mean something to the format, plus a digit that can alter a number and leave it
    // well formed, and the first byte of a two-byte UTF-8 sequence, which is invalid when its
    // second byte does not follow.
    const char pieces[] = {'"', ';', '\r', '\n', '\'', ',', '0', '\xC4'};
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes = sound;
        // The upper bound is exclusive, so a round makes 1 to 5 changes. A removal takes at most
        // 19 bytes, 95 in a round, which is far less than the contents hold; the array never
        // becomes empty and a position can always be drawn.
        for (int change = 0, changes = random.bounded(1, 6); change < changes; ++change) {
            const qsizetype at = random.bounded(bytes.size());
            switch (random.bounded(3)) {
            case 0:
                bytes[at] = pieces[random.bounded(int(sizeof pieces))];
                break;
            case 1:
                bytes.remove(at, random.bounded(1, 20));
                break;
            default:
                bytes.insert(at, pieces[random.bounded(int(sizeof pieces))]);
                break;
            }
        }
        // Appended after the damage, on a line of its own, as an append always starts one.
        bytes += "\r\n" + last;
        const std::vector<HistoryRecord> records = tik::parseHistory(bytes);
        // Must come before back(), which is undefined on an empty vector.
        QVERIFY(!records.empty());
        QCOMPARE(records.back().name, QStringLiteral("Son"));
        // Damage may still leave a valid record: a count of 4 overwritten with 0 reads as 0. A
        // changed time or total, however, breaks the sum, and such a line must not turn up here.
        // Writing the record anew and reading it must give the same record, whatever odd text the
        // damage left in it.
        for (const HistoryRecord& record : records) {
            qint64 sum = 0;
            for (const qint64 time : record.taskTimes)
                sum += time;
            QCOMPARE(sum, record.total);
            const auto again = tik::parseHistory(tik::historyLine(record));
            QCOMPARE(again.size(), std::size_t(1));
            QCOMPARE(again[0], record);
        }
    }
}

// Supplies a main() with a QCoreApplication, so the tests run without a display. The include after
// it is needed because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestHistoryFormat)
#include "test_history_format.moc"
