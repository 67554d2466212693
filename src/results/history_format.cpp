// The games' history as bytes: its header and lines, and the reader that streams records back,
// filtered as they come.
#include "results/history_format.h"

#include "results/history_fields.h"

#include <QUtf8StringView>

#include <utility>

namespace tik {

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

// The fields of one record of a game of `tasks`: an unquoted field is a view of the contents, a
// quoted one is unquoted into `unquoted`; both, and the record read from them, are kept from
// record to record so that reading a file allocates little.
struct RecordFields {
    explicit RecordFields(TaskList games)
        : tasks(games), field(std::size_t(historyFieldCount(games))),
          unquoted(std::size_t(historyFieldCount(games))),
          quoted(std::size_t(historyFieldCount(games))),
          first(std::size_t(historyFirstFieldCount(games))) {}
    TaskList tasks;
    std::vector<QByteArrayView> field;
    std::vector<QByteArray> unquoted;
    std::vector<bool> quoted;
    std::size_t first;     // the fields every line has; the version is the last of them
    std::size_t count = 0; // the fields the line has
    bool crLf = false;     // the record ended with CR LF
    HistoryRecord record;
};

// The fields of the record that starts at `at`, RFC 4180: a quoted field may hold separators,
// doubled quotes and line ends. Sets `at` past the record's line end. False when the record is
// not well formed (a quote inside an unquoted field, text after a closing quote, a quote never
// closed) or has not exactly the history's fields. `atEnd` is set when the answer looked at the
// end of the bytes, so that more bytes could change it.
bool readFields(QByteArrayView bytes, qsizetype& at, RecordFields& out, bool& atEnd) {
    const qsizetype size = bytes.size();
    const auto has = [&](qsizetype i) {
        if (i < size)
            return true;
        atEnd = true;
        return false;
    };
    const auto fieldCount = qsizetype(out.field.size());
    for (qsizetype index = 0;; ++index) {
        if (index == fieldCount)
            return false;
        if (has(at) && bytes[at] == '"') {
            QByteArray& field = out.unquoted[std::size_t(index)];
            field.clear();
            ++at;
            bool closed = false;
            while (has(at)) {
                const qsizetype quote = bytes.sliced(at).indexOf('"');
                if (quote < 0) {
                    atEnd = true;
                    break;
                }
                field += bytes.sliced(at, quote);
                at += quote;
                if (has(at + 1) && bytes[at + 1] == '"') {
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
            if (has(at) && bytes[at] != ';' && bytes[at] != '\r' && bytes[at] != '\n')
                return false;
            out.field[std::size_t(index)] = field;
            out.quoted[std::size_t(index)] = true;
        } else {
            const qsizetype start = at;
            while (has(at) && bytes[at] != ';' && bytes[at] != '\r' && bytes[at] != '\n') {
                if (bytes[at] == '"')
                    return false;
                ++at;
            }
            out.field[std::size_t(index)] = bytes.sliced(start, at - start);
            out.quoted[std::size_t(index)] = false;
        }
        if (has(at) && bytes[at] == ';') {
            ++at;
            continue;
        }
        // The line end: CR LF, or a lone LF or CR from an editor.
        out.crLf = false;
        if (has(at) && bytes[at] == '\r') {
            ++at;
            if (has(at) && bytes[at] == '\n') {
                ++at;
                out.crLf = true;
            }
        } else if (has(at) && bytes[at] == '\n') {
            ++at;
        }
        out.count = std::size_t(index + 1);
        return out.count >= out.first;
    }
}

// Reads the record into `fields.record`; false when the fields are not a whole record.
bool readRecord(RecordFields& fields) {
    const auto& field = fields.field;
    HistoryRecord& record = fields.record;
    const auto playedAt = readDate(field[0]);
    if (!playedAt)
        return false;
    record.playedAt = *playedAt;
    record.name = readTextField(field[1]);
    if (record.name.isEmpty())
        return false;
    const auto total = readSeconds(field[5]);
    if (!total)
        return false;
    record.total = *total;
    const std::size_t tasks = fields.tasks.size();
    record.taskTimes.resize(tasks);
    record.wrongMoves.resize(tasks);
    qint64 sum = 0;
    for (std::size_t task = 0; task < tasks; ++task) {
        const auto time = readSeconds(field[6 + task]);
        const auto wrong = readCount(field[6 + tasks + task]);
        if (!time || !wrong)
            return false;
        record.taskTimes[task] = *time;
        record.wrongMoves[task] = *wrong;
        sum += *time;
    }
    // The task times are the total split: a line whose times do not add up is not whole.
    if (sum != record.total)
        return false;
    record.classText = readTextField(field[2]);
    record.account = readTextField(field[3]);
    record.computer = readTextField(field[4]);
    record.version = readTextField(field[fields.first - 1]);
    record.byTouch = false;
    if (fields.count > fields.first) {
        const QByteArrayView input = field[fields.first];
        if (input == QByteArrayView(kInputTouch.data(), qsizetype(kInputTouch.size())))
            record.byTouch = true;
        else if (input != QByteArrayView(kInputMouse.data(), qsizetype(kInputMouse.size())))
            return false;
    }
    record.colourHelp = false;
    if (fields.count > fields.first + 1) {
        // The program writes "evet" or "hayır" there and nothing else.
        const QString help = readTextField(field[fields.first + 1]);
        if (help == taskText(kColourHelpOn))
            record.colourHelp = true;
        else if (help != taskText(kColourHelpOff))
            return false;
    }
    return true;
}

// The first line end at or after `from`, or the end; `atEnd` as for readFields.
qsizetype nextLine(QByteArrayView bytes, qsizetype from, bool& atEnd) {
    for (qsizetype i = from; i < bytes.size(); ++i) {
        if (bytes[i] == '\n')
            return i + 1;
        if (bytes[i] == '\r') {
            if (i + 1 < bytes.size())
                return bytes[i + 1] == '\n' ? i + 2 : i + 1;
            break;
        }
    }
    atEnd = true;
    return bytes.size();
}

// A text field exactly as textField() writes its text: unquoted, valid UTF-8, nothing a
// spreadsheet would take for a formula, no space at either end. Quoted ones are left to the
// slow way.
bool plainTextField(QByteArrayView field, bool quoted) {
    if (quoted)
        return false;
    if (field.isEmpty())
        return true;
    switch (field.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\'':
    case ' ':
        return false;
    default:
        break;
    }
    if (field.back() == ' ')
        return false;
    for (const char c : field) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return QUtf8StringView(field).isValidUtf8();
    }
    return true;
}

// Seconds and counts as secondsField() and QByteArray::number() write them: no leading zeros.
bool plainNumber(QByteArrayView field) {
    return field.size() == 1 || field.front() != '0' || field[1] == ',';
}

// Whether the record's bytes are exactly historyLine() of what was read from them.
bool asWritten(const RecordFields& fields, QByteArrayView line, const HistoryRecord& record) {
    const auto& field = fields.field;
    const std::size_t last = fields.first - 1;
    bool plain =
        fields.crLf && !fields.quoted[0] && field[0][19] == '+' && fields.count == field.size();
    for (std::size_t i = fields.first; plain && i < field.size(); ++i)
        plain = !fields.quoted[i];
    for (std::size_t i = 5; plain && i < last; ++i)
        plain = !fields.quoted[i] && plainNumber(field[i]);
    for (const std::size_t i :
         {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(4), last})
        plain = plain && plainTextField(field[i], fields.quoted[i]);
    return plain || historyLine(record) == line;
}

// The cheap part of the filter, from the fields alone, before the record is made: false when
// the record cannot match (or is not whole).
bool mayMatch(const HistoryFilter& filter, const RecordFields& fields) {
    const auto& field = fields.field;
    if (!filter.classText.isEmpty() && readTextField(field[2]) != filter.classText)
        return false;
    if (!filter.name.isEmpty() && readTextField(field[1]) != filter.name)
        return false;
    if (filter.since || filter.until) {
        const QByteArrayView date = field[0];
        if (date.size() != 25)
            return false;
        const QDate day(digitsAt(date, 0, 4), digitsAt(date, 5, 2), digitsAt(date, 8, 2));
        if (!day.isValid() || (filter.since && day < *filter.since) ||
            (filter.until && day > *filter.until))
            return false;
    }
    return true;
}

} // namespace

QByteArray historyHeader(TaskList tasks) {
    QByteArray header =
        QByteArray(kBom) + QByteArrayLiteral("Tarih;Ad;Sınıf;Hesap;Bilgisayar;Toplam");
    for (const TaskDescription& task : tasks)
        header += ';' + QByteArray(task.timeColumn.data(), qsizetype(task.timeColumn.size()));
    for (const TaskDescription& task : tasks)
        header += ';' + QByteArray(task.wrongColumn.data(), qsizetype(task.wrongColumn.size()));
    header += QByteArrayLiteral(";Sürüm");
    for (const std::string_view column : kHistoryLaterColumns)
        header += ';' + QByteArray(column.data(), qsizetype(column.size()));
    return header + QByteArrayLiteral("\r\n");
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
    const std::string_view input = record.byTouch ? kInputTouch : kInputMouse;
    fields.append(QByteArray(input.data(), qsizetype(input.size())));
    const std::string_view help = record.colourHelp ? kColourHelpOn : kColourHelpOff;
    fields.append(QByteArray(help.data(), qsizetype(help.size())));
    return fields.join(';') + "\r\n";
}

std::vector<HistoryRecord> parseHistory(QByteArrayView bytes, TaskList tasks) {
    std::vector<HistoryRecord> records;
    HistoryParser parser(
        [&](const HistoryRecord& record, const HistoryLine&) { records.push_back(record); }, {},
        false, tasks);
    parser.feed(bytes);
    parser.finish();
    return records;
}

struct HistoryParser::Fields : RecordFields {
    using RecordFields::RecordFields;
};

HistoryParser::HistoryParser(Take take, HistoryFilter filter, bool checkAsWritten, TaskList tasks)
    : take_(std::move(take)), filter_(std::move(filter)), checkAsWritten_(checkAsWritten),
      fields_(std::make_unique<Fields>(tasks)) {}

HistoryParser::~HistoryParser() = default;

void HistoryParser::feed(QByteArrayView piece) {
    if (piece.isEmpty())
        return;
    if (pending_.isEmpty()) {
        // Read where the bytes lie; only what is not decided yet is kept.
        const qsizetype used = parse(piece, false);
        pending_ = piece.sliced(used).toByteArray();
        retryAt_ = 2 * pending_.size();
        return;
    }
    pending_.append(piece);
    // What was not decided is tried again once there is twice as much: a record that stays
    // open (a quote never closed) costs a read of the bytes a few times over, not once a piece.
    if (pending_.size() < retryAt_)
        return;
    pending_.remove(0, parse(pending_, false));
    retryAt_ = 2 * pending_.size();
}

void HistoryParser::finish() {
    parse(pending_, true);
    pending_.clear();
    retryAt_ = 0;
}

// Reads the records of `bytes`; returns how many bytes were decided. Unless `last`, a record
// whose reading looked at the end of the bytes waits for more.
qsizetype HistoryParser::parse(QByteArrayView bytes, bool last) {
    qsizetype at = 0;
    if (!begun_) {
        const QByteArrayView bom(kBom);
        if (!last && bytes.size() < bom.size() && bom.startsWith(bytes))
            return 0;
        begun_ = true;
        if (bytes.startsWith(bom))
            at = bom.size();
    }
    RecordFields& fields = *fields_;
    const bool narrowed =
        !filter_.classText.isEmpty() || !filter_.name.isEmpty() || filter_.since || filter_.until;
    while (at < bytes.size()) {
        const qsizetype start = at;
        bool atEnd = false;
        const bool read = readFields(bytes, at, fields, atEnd);
        if (atEnd && !last)
            return start;
        if (read) {
            // A record that does not match is passed over whole without being made; when it
            // holds a line end, whether it is whole decides where the next one starts.
            bool ignored = false;
            if (narrowed && !mayMatch(filter_, fields) && nextLine(bytes, start, ignored) == at)
                continue;
            if (readRecord(fields)) {
                const HistoryRecord& record = fields.record;
                if (!narrowed || filter_.matches(record)) {
                    const QByteArrayView line = bytes.sliced(start, at - start);
                    take_(record,
                          HistoryLine{line, checkAsWritten_ && asWritten(fields, line, record)});
                }
                continue;
            }
        }
        // Not a whole record (the header among them): only its first line is passed over, so a
        // stray quote never takes the lines after it along.
        atEnd = false;
        at = nextLine(bytes, start, atEnd);
        if (atEnd && !last)
            return start;
    }
    return at;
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
