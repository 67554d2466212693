// Tests of the code page: Windows-1254 both ways, and the names and texts a record can hold.
#include "storage/code_page.h"

#include <QtTest>

// Checks the conversion between Windows-1254 bytes and text in both directions, and the cleaning
// of a typed name into one that can be recorded. The two _data() slots feed rows to the slots they
// are named after, while codePageRoundTrip() covers all 256 byte values in one go. Bytes that the
// code page leaves unassigned decode to U+FFFD, and characters it cannot encode become question
// marks.
class TestCodePage : public QObject {
    Q_OBJECT
private slots:
    void recordableName_data();
    void recordableName();
    void codePage_data();
    void codePage();
    void codePageRoundTrip();
};

void TestCodePage::recordableName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("recorded");

    QTest::newRow("decomposed ş to NFC") << QStringLiteral("Kus\u0327") << QStringLiteral("Kuş");
    QTest::newRow("decomposed İ to NFC") << QStringLiteral("I\u0307pek") << QStringLiteral("İpek");
    QTest::newRow("Turkish letters kept")
        << QStringLiteral("ĞÜŞİÖÇğüşıöç") << QStringLiteral("ĞÜŞİÖÇğüşıöç");
    // The emoji is two UTF-16 units, yet it must give one question mark, not two.
    QTest::newRow("emoji is one ?") << QStringLiteral("A\U0001F600B") << QStringLiteral("A?B");
    QTest::newRow("outside the code page") << QStringLiteral("Žu中€") << QStringLiteral("?u?€");
    QTest::newRow("controls to spaces")
        << QStringLiteral("a\tb\r\nc\u0000d\u007Fe\u0085f\u2028g\u2029h")
        << QStringLiteral("a b  c d e f g h");
    QTest::newRow("comma and quote") << QStringLiteral("a,b\"c") << QStringLiteral("a;b'c");
    // Ten emoji and ten commas become 20 characters, which are then cut to 16: ten question marks
    // and six semicolons. Cutting the typed text first would count each emoji as two units and
    // leave only eight question marks.
    QTest::newRow("cut after replacement")
        << QStringLiteral("\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
                          "\U0001F600\U0001F600\U0001F600\U0001F600,,,,,,,,,,")
        << QStringLiteral("??????????;;;;;;");
    QTest::newRow("007 unchanged") << QStringLiteral("007") << QStringLiteral("007");
    QTest::newRow("leading spaces kept") << QStringLiteral("   Ali") << QStringLiteral("   Ali");
}

void TestCodePage::recordableName() {
    QFETCH(QString, typed);
    QFETCH(QString, recorded);
    QCOMPARE(tik::recordableName(typed), recorded);
    // Cleaning a name that is already recorded must change nothing.
    QCOMPARE(tik::recordableName(recorded), recorded);
}

void TestCodePage::codePage_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("unicode");

    const QList<QPair<int, int>> pairs = {
        {0x41, 0x0041}, {0x80, 0x20AC}, {0x8A, 0x0160}, {0x9A, 0x0161}, {0x9F, 0x0178},
        {0xA0, 0x00A0}, {0xC7, 0x00C7}, {0xD0, 0x011E}, {0xD6, 0x00D6}, {0xDC, 0x00DC},
        {0xDD, 0x0130}, {0xDE, 0x015E}, {0xE7, 0x00E7}, {0xF0, 0x011F}, {0xF6, 0x00F6},
        {0xFC, 0x00FC}, {0xFD, 0x0131}, {0xFE, 0x015F}, {0xFF, 0x00FF},
    };
    for (const auto& [byte, unicode] : pairs) {
        QTest::addRow("%02X", byte) << byte << unicode;
    }
    for (const int hole : {0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E}) {
        QTest::addRow("%02X unassigned", hole) << hole << 0xFFFD;
    }
}

void TestCodePage::codePage() {
    QFETCH(int, byte);
    QFETCH(int, unicode);
    const QByteArray bytes(1, char(byte));
    const QString text{QChar(char16_t(unicode))};
    QCOMPARE(tik::fromWindows1254(bytes), text);
    // An unassigned byte does not survive the trip: 0x81 decodes to U+FFFD, which encodes as a
    // question mark.
    QCOMPARE(tik::toWindows1254(text), unicode == 0xFFFD ? QByteArray("?") : bytes);
}

void TestCodePage::codePageRoundTrip() {
    QByteArray all;
    // The counter is an int because an 8-bit one could never reach 256, and the loop would not
    // end.
    for (int b = 0; b < 256; ++b) {
        all.append(char(b));
    }
    const QString text = tik::fromWindows1254(all);
    QCOMPARE(text.size(), 256);
    QByteArray expected = all;
    for (const int hole : {0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E}) {
        expected[hole] = '?';
    }
    QCOMPARE(tik::toWindows1254(text), expected);
    // Latin-1 has these letters at 0xDD, 0xFD, 0xFE and 0xD0, but Windows-1254 gives those bytes
    // to İ, ı, ş and Ğ. Passing Latin-1 values straight through would turn them into the wrong
    // letters instead of question marks.
    QCOMPARE(tik::toWindows1254(QStringLiteral("Ýýþ\u00D0")), QByteArray("????"));
}

QTEST_GUILESS_MAIN(TestCodePage)

#include "test_code_page.moc"
