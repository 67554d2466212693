// Tests of the time digits: a Score split into the five digits of the stopwatch and joined back.
#include "timing/time_digits.h"

#include <QTest>

using namespace tik;

// Feeds each total in hundredths to fromHundredths(), compares the digits as
// minutes:seconds:hundredths text, then requires toHundredths() to give the same total back. Qt
// Test runs the slot once for each row of its _data slot.
class TimeDigitsTest : public QObject {
    Q_OBJECT

private slots:
    void splitsAndJoinsTheFiveDigits_data() {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0") << qint64(0) << "0:00:00";
        QTest::newRow("9876") << qint64(9876) << "1:38:76";
        QTest::newRow("5999") << qint64(5999) << "0:59:99";
        QTest::newRow("6000") << qint64(6000) << "1:00:00";
        QTest::newRow("77999") << qint64(77999) << "12:59:99";
        QTest::newRow("123456") << qint64(123456) << "20:34:56";
        // Below zero the minutes round down and the other digits stay positive: -1 is minute -1
        // (-6000) plus 5999 hundredths, so 59:99.
        QTest::newRow("below zero") << qint64(-1) << "-1:59:99";
    }
    void splitsAndJoinsTheFiveDigits() {
        QFETCH(qint64, total);
        QFETCH(QString, shown);
        const TimeDigits d = TimeDigits::fromHundredths(total);
        QCOMPARE(QStringLiteral("%1:%2%3:%4%5")
                     .arg(d.minutes)
                     .arg(d.tensOfSeconds)
                     .arg(d.seconds)
                     .arg(d.tenths)
                     .arg(d.hundredths),
                 shown);
        QCOMPARE(d.toHundredths(), total);
    }
};

QTEST_MAIN(TimeDigitsTest)
#include "test_time_digits.moc"
