#include "results/history_format.h"

#include <QStringList>

namespace tik {

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";
constexpr int kFields = 6 + 2 * kHistoryTasks + 1;

// A field a spreadsheet would take for a formula (or for a cell that has been made text with an
// apostrophe) gets one apostrophe in front; the reader takes exactly that one away again.
bool needsTextMark(const QString& text) {
    if (text.isEmpty())
        return false;
    switch (text.front().unicode()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
    case '\'':
        return true;
    default:
        return false;
    }
}

QByteArray textField(const QString& text) {
    const QString shown = needsTextMark(text) ? QLatin1Char('\'') + text : text;
    QByteArray bytes = shown.toUtf8();
    const bool quoted = needsTextMark(text) || bytes.contains(';') || bytes.contains('"') ||
                        bytes.contains('\r') || bytes.contains('\n') || bytes.startsWith(' ') ||
                        bytes.endsWith(' ');
    if (!quoted)
        return bytes;
    bytes.replace("\"", "\"\"");
    return '"' + bytes + '"';
}

QString readTextField(const QString& field) {
    return field.startsWith(QLatin1Char('\'')) && needsTextMark(field.mid(1)) ? field.mid(1)
                                                                              : field;
}

// Hundredths as seconds with two decimals and a decimal comma: 9876 -> "98,76".
QByteArray secondsField(qint64 hundredths) {
    QByteArray text = QByteArray::number(hundredths / 100) + ',';
    const qint64 rest = hundredths % 100;
    if (rest < 10)
        text += '0';
    return text + QByteArray::number(rest);
}

std::optional<qint64> readSeconds(const QString& field) {
    const qsizetype comma = field.indexOf(QLatin1Char(','));
    if (comma < 1 || comma != field.size() - 3 || comma > 15)
        return std::nullopt;
    qint64 value = 0;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (i == comma)
            continue;
        const QChar c = field.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

std::optional<int> readCount(const QString& field) {
    if (field.isEmpty() || field.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const QChar c : field) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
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

// "2026-12-14T10:23:05+03:00" exactly; kept at its own offset, so its date is the day it was
// played where it was played.
std::optional<QDateTime> readDate(const QString& field) {
    if (field.size() != 25 || field.at(10) != QLatin1Char('T') ||
        (field.at(19) != QLatin1Char('+') && field.at(19) != QLatin1Char('-')) ||
        field.at(22) != QLatin1Char(':'))
        return std::nullopt;
    const QDate date = QDate::fromString(field.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(field.mid(11, 8), QStringLiteral("HH:mm:ss"));
    bool hoursOk = false;
    bool minutesOk = false;
    const int hours = field.mid(20, 2).toInt(&hoursOk);
    const int minutes = field.mid(23, 2).toInt(&minutesOk);
    if (!date.isValid() || !time.isValid() || !hoursOk || !minutesOk || hours > 14 ||
        minutes > 59 || !field.at(20).isDigit() || !field.at(23).isDigit())
        return std::nullopt;
    const int offset = (hours * 60 + minutes) * 60 * (field.at(19) == QLatin1Char('-') ? -1 : 1);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

// The fields of the record that starts at `at`, RFC 4180: a quoted field may hold separators,
// doubled quotes and line ends. Sets `at` past the record's line end. Returns nothing when the
// record is not well formed (a quote inside an unquoted field, text after a closing quote, a
// quote never closed).
std::optional<QStringList> readFields(QByteArrayView bytes, qsizetype& at) {
    QStringList fields;
    QByteArray field;
    bool ok = true;
    const qsizetype size = bytes.size();
    while (true) {
        field.clear();
        if (at < size && bytes[at] == '"') {
            ++at;
            bool closed = false;
            while (at < size) {
                if (bytes[at] == '"') {
                    if (at + 1 < size && bytes[at + 1] == '"') {
                        field += '"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    closed = true;
                    break;
                }
                field += bytes[at++];
            }
            if (!closed)
                return std::nullopt;
            if (at < size && bytes[at] != ';' && bytes[at] != '\r' && bytes[at] != '\n')
                ok = false;
        }
        while (at < size && bytes[at] != ';' && bytes[at] != '\r' && bytes[at] != '\n') {
            if (bytes[at] == '"')
                ok = false;
            field += bytes[at++];
        }
        fields.append(QString::fromUtf8(field));
        if (at < size && bytes[at] == ';') {
            ++at;
            continue;
        }
        // The line end: CR LF, or a lone LF or CR from an editor.
        if (at < size && bytes[at] == '\r')
            ++at;
        if (at < size && bytes[at] == '\n')
            ++at;
        break;
    }
    if (!ok)
        return std::nullopt;
    return fields;
}

std::optional<HistoryRecord> readRecord(const QStringList& fields) {
    if (fields.size() != kFields)
        return std::nullopt;
    HistoryRecord record;
    const auto playedAt = readDate(fields[0]);
    if (!playedAt)
        return std::nullopt;
    record.playedAt = *playedAt;
    record.name = readTextField(fields[1]);
    if (record.name.isEmpty())
        return std::nullopt;
    record.classText = readTextField(fields[2]);
    record.account = readTextField(fields[3]);
    record.computer = readTextField(fields[4]);
    const auto total = readSeconds(fields[5]);
    if (!total)
        return std::nullopt;
    record.total = *total;
    qint64 sum = 0;
    for (int task = 0; task < kHistoryTasks; ++task) {
        const auto time = readSeconds(fields[6 + task]);
        const auto wrong = readCount(fields[6 + kHistoryTasks + task]);
        if (!time || !wrong)
            return std::nullopt;
        record.taskTimes[std::size_t(task)] = *time;
        record.wrongMoves[std::size_t(task)] = *wrong;
        sum += *time;
    }
    // The task times are the total split: a line whose times do not add up is not whole.
    if (sum != record.total)
        return std::nullopt;
    record.version = readTextField(fields[kFields - 1]);
    return record;
}

// The first line end at or after `from`, or the end.
qsizetype nextLine(QByteArrayView bytes, qsizetype from) {
    for (qsizetype i = from; i < bytes.size(); ++i) {
        if (bytes[i] == '\n')
            return i + 1;
        if (bytes[i] == '\r')
            return i + 1 < bytes.size() && bytes[i + 1] == '\n' ? i + 2 : i + 1;
    }
    return bytes.size();
}

} // namespace

QByteArray historyHeader() {
    return QByteArray(kBom) +
           QStringLiteral("Tarih;Ad;Sınıf;Hesap;Bilgisayar;Toplam;Tıklama;Çift tıklama;Rakamlar;"
                          "Renkler;Tıklama hatası;Çift tıklama hatası;Rakam basışı fazlası;"
                          "Renk hatası;Sürüm\r\n")
               .toUtf8();
}

QByteArray historyLine(const HistoryRecord& record) {
    QByteArrayList fields{dateField(record.playedAt),  textField(record.name),
                          textField(record.classText), textField(record.account),
                          textField(record.computer),  secondsField(record.total)};
    for (const qint64 time : record.taskTimes)
        fields.append(secondsField(time));
    for (const int wrong : record.wrongMoves)
        fields.append(QByteArray::number(wrong));
    fields.append(textField(record.version));
    return fields.join(';') + "\r\n";
}

std::vector<HistoryRecord> parseHistory(QByteArrayView bytes) {
    std::vector<HistoryRecord> records;
    qsizetype at = 0;
    if (bytes.startsWith(QByteArrayView(kBom)))
        at = 3;
    while (at < bytes.size()) {
        const qsizetype start = at;
        const auto fields = readFields(bytes, at);
        const auto record = fields ? readRecord(*fields) : std::nullopt;
        if (record) {
            records.push_back(*record);
            continue;
        }
        // Not a whole record (the header among them): only its first line is passed over, so a
        // stray quote never takes the lines after it along.
        at = nextLine(bytes, start);
    }
    return records;
}

bool HistoryFilter::matches(const HistoryRecord& record) const {
    if (!classText.isEmpty() && record.classText != classText)
        return false;
    if (!name.isEmpty() && record.name != name)
        return false;
    const QDate day = record.playedAt.date();
    if (since && day < *since)
        return false;
    if (until && day > *until)
        return false;
    return true;
}

} // namespace tik
