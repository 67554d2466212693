// The history's fields: each value as the line writes it, and read back.
#include "storage/history_fields.h"

#include "storage/spreadsheet_text.h"

namespace tik {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

// A field a spreadsheet would take for a formula is marked as text (and quoted); the reader
// takes exactly that mark away again. A line break becomes a space: a line of the history is one
// record, and the name box takes none anyway.
QByteArray textField(const QString& text) {
    QString flat = text;
    if (flat.contains(QLatin1Char('\r')) || flat.contains(QLatin1Char('\n'))) {
        flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
        flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    QByteArray bytes = textMarked(flat).toUtf8();
    const bool quoted = needsTextMark(flat) || bytes.contains(';') || bytes.contains('"') ||
                        bytes.startsWith(' ') || bytes.endsWith(' ');
    if (!quoted)
        return bytes;
    bytes.replace("\"", "\"\"");
    return '"' + bytes + '"';
}

QString readTextField(QByteArrayView field) {
    return textUnmarked(QString::fromUtf8(field));
}

// Hundredths as seconds with two decimals and a decimal comma: 9876 -> "98,76".
QByteArray secondsField(qint64 hundredths) {
    QByteArray text = QByteArray::number(hundredths / 100) + ',';
    const qint64 rest = hundredths % 100;
    if (rest < 10)
        text += '0';
    return text + QByteArray::number(rest);
}

// The number of `count` digits at `at`, or -1 when one of them is not a digit.
int digitsAt(QByteArrayView field, qsizetype at, qsizetype count) {
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        if (!isDigit(field[i]))
            return -1;
        value = value * 10 + (field[i] - '0');
    }
    return value;
}

std::optional<qint64> readSeconds(QByteArrayView field) {
    const qsizetype comma = field.indexOf(',');
    if (comma < 1 || comma != field.size() - 3 || comma > 15)
        return std::nullopt;
    qint64 value = 0;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (i == comma)
            continue;
        if (!isDigit(field[i]))
            return std::nullopt;
        value = value * 10 + (field[i] - '0');
    }
    return value;
}

std::optional<int> readCount(QByteArrayView field) {
    if (field.isEmpty() || field.size() > 9)
        return std::nullopt;
    const int value = digitsAt(field, 0, field.size());
    return value < 0 ? std::nullopt : std::optional<int>(value);
}

QByteArray dateField(const QDateTime& at) {
    const QDateTime seconds = at.addMSecs(-at.time().msec());
    const int offset = seconds.offsetFromUtc();
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    return seconds.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
           (offset < 0 ? '-' : '+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'))
               .toLatin1();
}

// "2026-12-14T10:23:05+03:00" exactly.
bool isDateField(QByteArrayView field) {
    if (field.size() != 25 || field[4] != '-' || field[7] != '-' || field[10] != 'T' ||
        field[13] != ':' || field[16] != ':' || (field[19] != '+' && field[19] != '-') ||
        field[22] != ':')
        return false;
    const int year = digitsAt(field, 0, 4);
    const int month = digitsAt(field, 5, 2);
    const int day = digitsAt(field, 8, 2);
    const int hour = digitsAt(field, 11, 2);
    const int minute = digitsAt(field, 14, 2);
    const int second = digitsAt(field, 17, 2);
    const int offsetHours = digitsAt(field, 20, 2);
    const int offsetMinutes = digitsAt(field, 23, 2);
    return year >= 0 && month >= 0 && day >= 0 && QDate::isValid(year, month, day) &&
           QTime::isValid(hour, minute, second) && offsetHours >= 0 && offsetHours <= 14 &&
           offsetMinutes >= 0 && offsetMinutes <= 59;
}

// Kept at its own offset, so its date is the day it was played where it was played.
std::optional<QDateTime> readDate(QByteArrayView field) {
    if (!isDateField(field))
        return std::nullopt;
    const int offset =
        (digitsAt(field, 20, 2) * 60 + digitsAt(field, 23, 2)) * 60 * (field[19] == '-' ? -1 : 1);
    return QDateTime(QDate(digitsAt(field, 0, 4), digitsAt(field, 5, 2), digitsAt(field, 8, 2)),
                     QTime(digitsAt(field, 11, 2), digitsAt(field, 14, 2), digitsAt(field, 17, 2)),
                     Qt::OffsetFromUTC, offset);
}

} // namespace tik
