// The history's fields: each value as a line of "oyunlar.csv" writes it, and the reader that
// takes exactly that form back (nothing when a field is not in it).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <optional>

namespace tik {

// A text: a field a spreadsheet would take for a formula is marked as text (and quoted); the
// reader takes exactly that mark away again. A line break is written as a space.
QByteArray textField(const QString& text);
QString readTextField(QByteArrayView field);
// Hundredths as seconds with two decimals and a decimal comma: 9876 -> "98,76".
QByteArray secondsField(qint64 hundredths);
std::optional<qint64> readSeconds(QByteArrayView field);
// A count of wrong moves.
std::optional<int> readCount(QByteArrayView field);
// The instant a game was played, at its own offset: "2026-12-14T10:23:05+03:00".
QByteArray dateField(const QDateTime& at);
std::optional<QDateTime> readDate(QByteArrayView field);
// Whether readDate() reads the field, without making the date.
bool isDateField(QByteArrayView field);
// The number of `count` digits at `at`, or -1 when one of them is not a digit.
int digitsAt(QByteArrayView field, qsizetype at, qsizetype count);

} // namespace tik
