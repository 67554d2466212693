#include "results/history_format.h"

#include "results/spreadsheet_text.h"

#include <array>
#include <utility>

namespace tik {

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";
constexpr int kFields = 6 + 2 * kHistoryTasks + 1;

// A field a spreadsheet would take for a formula is marked as text (and quoted); the reader
// takes exactly that mark away again.
QByteArray textField(const QString& text) {
    QByteArray bytes = textMarked(text).toUtf8();
    const bool quoted = needsTextMark(text) || bytes.contains(';') || bytes.contains('"') ||
                        bytes.contains('\r') || bytes.contains('\n') || bytes.startsWith(' ') ||
                        bytes.endsWith(' ');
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

bool isDigit(char c) {
    return c >= '0' && c <= '9';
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

// "2026-12-14T10:23:05+03:00" exactly; kept at its own offset, so its date is the day it was
// played where it was played.
std::optional<QDateTime> readDate(QByteArrayView field) {
    if (field.size() != 25 || field[4] != '-' || field[7] != '-' || field[10] != 'T' ||
        field[13] != ':' || field[16] != ':' || (field[19] != '+' && field[19] != '-') ||
        field[22] != ':')
        return std::nullopt;
    const int year = digitsAt(field, 0, 4);
    const int month = digitsAt(field, 5, 2);
    const int day = digitsAt(field, 8, 2);
    const int hour = digitsAt(field, 11, 2);
    const int minute = digitsAt(field, 14, 2);
    const int second = digitsAt(field, 17, 2);
    const int offsetHours = digitsAt(field, 20, 2);
    const int offsetMinutes = digitsAt(field, 23, 2);
    if (year < 0 || month < 0 || day < 0 || !QDate::isValid(year, month, day) ||
        !QTime::isValid(hour, minute, second) || offsetHours < 0 || offsetHours > 14 ||
        offsetMinutes < 0 || offsetMinutes > 59)
        return std::nullopt;
    const int offset = (offsetHours * 60 + offsetMinutes) * 60 * (field[19] == '-' ? -1 : 1);
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::OffsetFromUTC,
                     offset);
}

// The fields of one record: an unquoted field is a view of the contents, a quoted one is
// unquoted into `unquoted`, which is kept from record to record so that reading a file allocates
// little.
struct RecordFields {
    std::array<QByteArrayView, kFields> field;
    std::array<QByteArray, kFields> unquoted;
};

// The fields of the record that starts at `at`, RFC 4180: a quoted field may hold separators,
// doubled quotes and line ends. Sets `at` past the record's line end. False when the record is
// not well formed (a quote inside an unquoted field, text after a closing quote, a quote never
// closed) or has not exactly the history's fields.
bool readFields(QByteArrayView bytes, qsizetype& at, RecordFields& out) {
    const qsizetype size = bytes.size();
    for (int index = 0;; ++index) {
        if (index == kFields)
            return false;
        if (at < size && bytes[at] == '"') {
            QByteArray& field = out.unquoted[std::size_t(index)];
            field.clear();
            ++at;
            bool closed = false;
            while (at < size) {
                const qsizetype quote = bytes.sliced(at).indexOf('"');
                if (quote < 0)
                    break;
                field += bytes.sliced(at, quote);
                at += quote;
                if (at + 1 < size && bytes[at + 1] == '"') {
                    field += '"';
                    at += 2;
                    continue;
                }
                ++at;
                closed = true;
                break;
            }
            if (!closed)
                return false;
            if (at < size && bytes[at] != ';' && bytes[at] != '\r' && bytes[at] != '\n')
                return false;
            out.field[std::size_t(index)] = field;
        } else {
            const qsizetype start = at;
            while (at < size && bytes[at] != ';' && bytes[at] != '\r' && bytes[at] != '\n') {
                if (bytes[at] == '"')
                    return false;
                ++at;
            }
            out.field[std::size_t(index)] = bytes.sliced(start, at - start);
        }
        if (at < size && bytes[at] == ';') {
            ++at;
            continue;
        }
        // The line end: CR LF, or a lone LF or CR from an editor.
        if (at < size && bytes[at] == '\r')
            ++at;
        if (at < size && bytes[at] == '\n')
            ++at;
        return index == kFields - 1;
    }
}

std::optional<HistoryRecord> readRecord(const RecordFields& fields) {
    const auto& field = fields.field;
    HistoryRecord record;
    const auto playedAt = readDate(field[0]);
    if (!playedAt)
        return std::nullopt;
    record.playedAt = *playedAt;
    record.name = readTextField(field[1]);
    if (record.name.isEmpty())
        return std::nullopt;
    const auto total = readSeconds(field[5]);
    if (!total)
        return std::nullopt;
    record.total = *total;
    qint64 sum = 0;
    for (int task = 0; task < kHistoryTasks; ++task) {
        const auto time = readSeconds(field[std::size_t(6 + task)]);
        const auto wrong = readCount(field[std::size_t(6 + kHistoryTasks + task)]);
        if (!time || !wrong)
            return std::nullopt;
        record.taskTimes[std::size_t(task)] = *time;
        record.wrongMoves[std::size_t(task)] = *wrong;
        sum += *time;
    }
    // The task times are the total split: a line whose times do not add up is not whole.
    if (sum != record.total)
        return std::nullopt;
    record.classText = readTextField(field[2]);
    record.account = readTextField(field[3]);
    record.computer = readTextField(field[4]);
    record.version = readTextField(field[kFields - 1]);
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
    RecordFields fields;
    qsizetype at = 0;
    if (bytes.startsWith(QByteArrayView(kBom)))
        at = 3;
    while (at < bytes.size()) {
        const qsizetype start = at;
        std::optional<HistoryRecord> record;
        if (readFields(bytes, at, fields) && (record = readRecord(fields))) {
            records.push_back(std::move(*record));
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
