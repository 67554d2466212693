// Tests of the time digits: a Score split into the five digits of the stopwatch and joined back,
// its text, and the one writer of a time into digit labels.
#include "app/controls.h"
#include "screens/show_time.h"

#include <QTest>

using namespace tik;

class TimeDigitsTest : public QObject {
    Q_OBJECT

private slots:
    void splitsAndJoinsTheFiveDigits_data() {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0") << qint64(0) << "0:00:00";
        QTest::newRow("7") << qint64(7) << "0:00:07";
        QTest::newRow("9876") << qint64(9876) << "1:38:76";
        QTest::newRow("5999") << qint64(5999) << "0:59:99";
        QTest::newRow("6000") << qint64(6000) << "1:00:00";
        QTest::newRow("77999") << qint64(77999) << "12:59:99";
        QTest::newRow("123456") << qint64(123456) << "20:34:56";
        QTest::newRow("below zero") << qint64(-1) << "-1:59:99";
    }
    void splitsAndJoinsTheFiveDigits() {
        QFETCH(qint64, total);
        QFETCH(QString, shown);
        const TimeDigits d = TimeDigits::fromHundredths(total);
        QCOMPARE(d.text(), shown);
        QCOMPARE(d.toHundredths(), total);
    }

    // The five labels, minutes first, show the digits as numbers, whatever they showed before,
    // and read back as the same time.
    void writesTheLabelsInTheirOrder_data() {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("9876") << qint64(9876) << QStringList{"1", "3", "8", "7", "6"};
        QTest::newRow("0") << qint64(0) << QStringList{"0", "0", "0", "0", "0"};
        QTest::newRow("123456") << qint64(123456) << QStringList{"20", "3", "4", "5", "6"};
        QTest::newRow("past 32 bits")
            << qint64(18000000000007) << QStringList{"3000000000", "0", "0", "0", "7"};
    }
    void writesTheLabelsInTheirOrder() {
        QFETCH(qint64, total);
        QFETCH(QStringList, texts);
        QWidget parent;
        DigitLabels labels{};
        for (Label*& label : labels) {
            label = new Label(&parent, QStringLiteral("0"));
        }
        labels[4]->setText(QStringLiteral("9"));
        const TimeDigits time = TimeDigits::fromHundredths(total);
        showTime(time, labels);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            QCOMPARE(labels[i]->text(), texts[qsizetype(i)]);
        }
    }
};

QTEST_MAIN(TimeDigitsTest)
#include "test_time_digits.moc"
