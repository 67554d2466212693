// The games' history as bytes: its header and lines, and the reader that streams records back,
// filtered as they come.
#include "storage/history_format.h"

#include "storage/history_fields.h"

#include <QUtf8StringView>

#include <cstring>
#include <utility>

namespace tik {

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";
// The first header's title: a line that starts with it is a header.
constexpr char kDateTitle[] = "Tarih";
// No line the program writes comes near this; a longer one is passed over as damaged without
// being kept.
constexpr qsizetype kLongestLine = qsizetype(1) << 20;
// Nor a line with more fields than this.
constexpr qsizetype kMostFields = 256;

QByteArrayView viewOf(std::string_view text) {
    return QByteArrayView(text.data(), qsizetype(text.size()));
}

// Today's columns, by their place in historyHeader(): the date, name, class, account, computer
// and total, then a time and a wrong-move count a task, then the version and the later columns.
enum Column : int { Date, Name, Class, Account, Computer, Total, FirstTask };

// Where each of today's columns stands in the lines under a header.
struct ColumnMap {
    // Per today's column, the field that holds it, or -1 where the header has no such column.
    std::vector<int> fieldOf;
    // Fewer fields than this: the line is cut short. A line may end after the version (an older
    // program's line, without the later columns), never before.
    qsizetype leastFields = 0;
    // The fields are today's, in today's order: no header, or one that starts as today's does.
    bool today = true;
};

// The fields of one line: an unquoted field is a view of the line, a quoted one is unquoted into
// `unquoted`. Kept from line to line so that reading a file allocates little.
struct LineFields {
    std::vector<QByteArrayView> field;
    std::vector<QByteArray> unquoted;
    std::vector<char> quoted;
    qsizetype count = 0;
    bool crLf = false; // the line ended with CR LF
};

// Splits a line (without its end) at its semicolons, quoted as RFC 4180 says within the line: a
// record never goes on past its line's end. False when a quote is never closed on the line,
// stands inside an unquoted field or is followed by anything but a semicolon, or when the line
// has more than kMostFields fields.
bool splitLine(QByteArrayView line, LineFields& out) {
    const qsizetype size = line.size();
    const char* data = line.data();
    qsizetype at = 0;
    out.count = 0;
    for (;;) {
        if (out.count == kMostFields)
            return false;
        const auto index = std::size_t(out.count);
        if (index == out.field.size()) {
            out.field.emplace_back();
            out.unquoted.emplace_back();
            out.quoted.push_back(0);
        }
        if (at < size && data[at] == '"') {
            QByteArray& field = out.unquoted[index];
            field.clear();
            ++at;
            for (;;) {
                const qsizetype quote = line.indexOf('"', at);
                if (quote < 0)
                    return false;
                field.append(line.sliced(at, quote - at));
                if (quote + 1 < size && data[quote + 1] == '"') {
                    field.append('"');
                    at = quote + 2;
                    continue;
                }
                at = quote + 1;
                break;
            }
            if (at < size && data[at] != ';')
                return false;
            out.field[index] = field;
            out.quoted[index] = 1;
        } else {
            qsizetype end = size;
            if (at < size) {
                const void* semicolon = std::memchr(data + at, ';', std::size_t(size - at));
                if (semicolon != nullptr)
                    end = static_cast<const char*>(semicolon) - data;
                if (std::memchr(data + at, '"', std::size_t(end - at)) != nullptr)
                    return false;
            }
            out.field[index] = line.sliced(at, end - at);
            out.quoted[index] = 0;
            at = end;
        }
        ++out.count;
        if (at >= size)
            return true;
        ++at; // the semicolon
    }
}

// A line's fields by the header's columns.
struct RecordFields {
    const ColumnMap& map;
    const LineFields& fields;
    // The field of `column` into `value`; false when the line has none there.
    bool at(int column, QByteArrayView& value) const {
        const int index = map.fieldOf[std::size_t(column)];
        if (index < 0 || index >= fields.count)
            return false;
        value = fields.field[std::size_t(index)];
        return true;
    }
};

// Every task's time, and its wrong moves (a wrong-move column the header lacks reads as none):
// false when a time is missing or one of them is not in its form, or when the times are not the
// total split (a line whose times do not add up is not whole).
bool readTasks(const RecordFields& line, std::size_t tasks, qint64 total, bool make,
               HistoryRecord& record) {
    QByteArrayView value;
    qint64 sum = 0;
    for (std::size_t task = 0; task < tasks; ++task) {
        if (!line.at(FirstTask + int(task), value))
            return false;
        const auto time = readSeconds(value);
        if (!time)
            return false;
        sum += *time;
        if (make)
            record.taskTimes[task] = *time;
        if (line.at(FirstTask + int(tasks + task), value)) {
            const auto wrong = readCount(value);
            if (!wrong)
                return false;
            if (make)
                record.wrongMoves[task] = *wrong;
        }
    }
    return sum == total;
}

// A column where the program writes one of two words and nothing else: `isSecond` when it holds
// `second`; false when it holds anything but the two. A line without it reads as the first.
bool readWord(const RecordFields& line, int column, std::string_view first, std::string_view second,
              bool& isSecond) {
    QByteArrayView value;
    isSecond = false;
    if (!line.at(column, value))
        return true;
    isSecond = value == viewOf(second);
    return isSecond || value == viewOf(first);
}

// Reads the line's fields by `map`: false when they are not a whole record (a column every line
// has missing or not in its form, times that do not add up to the total, a later column with
// another value than the program writes). Only with `make` is the record read into `record`;
// otherwise the fields are only checked, which allocates nothing.
bool readRecord(const ColumnMap& map, const LineFields& fields, std::size_t tasks, bool make,
                HistoryRecord& record) {
    if (fields.count < map.leastFields)
        return false;
    const RecordFields line{map, fields};
    QByteArrayView value;
    if (!line.at(Date, value) || !isDateField(value))
        return false;
    if (make)
        record.playedAt = *readDate(value);
    // A name is never empty, whatever its bytes.
    QByteArrayView name;
    if (!line.at(Name, name) || name.isEmpty())
        return false;
    if (!line.at(Total, value))
        return false;
    const auto total = readSeconds(value);
    if (!total)
        return false;
    if (make) {
        record.total = *total;
        record.taskTimes.assign(tasks, 0);
        record.wrongMoves.assign(tasks, 0);
    }
    if (!readTasks(line, tasks, *total, make, record))
        return false;
    const int version = FirstTask + 2 * int(tasks);
    // "Giriş" and "Renk yardımı", after the version.
    bool byTouch = false;
    bool colourHelp = false;
    if (!readWord(line, version + 1, kInputMouse, kInputTouch, byTouch) ||
        !readWord(line, version + 2, kColourHelpOff, kColourHelpOn, colourHelp))
        return false;
    if (!make)
        return true;
    const auto text = [&](int column) {
        return line.at(column, value) ? readTextField(value) : QString();
    };
    record.name = readTextField(name);
    record.classText = text(Class);
    record.account = text(Account);
    record.computer = text(Computer);
    record.version = text(version);
    record.byTouch = byTouch;
    record.colourHelp = colourHelp;
    return true;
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

// Whether a whole record's line of today's columns is, field for field, the way historyLine()
// writes what it holds (its own bytes may then be copied as they stand). Checked from the
// fields alone: false for a line written another way, which may still turn out to be.
bool plainLine(const LineFields& fields, std::size_t columns) {
    if (!fields.crLf || fields.count != qsizetype(columns))
        return false;
    const auto& field = fields.field;
    const auto& quoted = fields.quoted;
    const std::size_t version = columns - 1 - std::size(kHistoryLaterColumns);
    // dateField() writes "+00:00" for UTC.
    if (quoted[Date] || (field[Date][19] == '-' && field[Date].sliced(20) == "00:00"))
        return false;
    for (std::size_t i = version + 1; i < columns; ++i) {
        if (quoted[i])
            return false;
    }
    for (std::size_t i = Total; i < version; ++i) {
        if (quoted[i] || !plainNumber(field[i]))
            return false;
    }
    for (const std::size_t i : {std::size_t(Name), std::size_t(Class), std::size_t(Account),
                                std::size_t(Computer), version}) {
        if (!plainTextField(field[i], quoted[i]))
            return false;
    }
    return true;
}

// Whether a text field reads as `wanted` (given as UTF-8 too): its bytes are compared where
// they are the text as they stand.
bool textIs(QByteArrayView field, const QString& wanted, const QByteArray& wantedUtf8) {
    if (!field.startsWith('\'')) {
        if (field == QByteArrayView(wantedUtf8))
            return true;
        if (QUtf8StringView(field).isValidUtf8())
            return false;
    }
    return readTextField(field) == wanted;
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
        HistoryParser::Lines::Ignored, tasks);
    parser.feed(bytes);
    parser.finish();
    return records;
}

struct HistoryParser::Reader {
    Reader(Take taken, HistoryFilter narrowing, Lines lineUse, TaskList games)
        : take(std::move(taken)), filter(std::move(narrowing)), lines(lineUse),
          tasks(games.size()) {
        const QByteArray header = historyHeader(games);
        for (const QByteArray& title : header.sliced(3).chopped(2).split(';'))
            titles.push_back(title);
        today.fieldOf.resize(titles.size());
        for (std::size_t i = 0; i < titles.size(); ++i)
            today.fieldOf[i] = int(i);
        today.leastFields = historyFirstFieldCount(games);
        map = today;
        narrowed =
            !filter.classText.isEmpty() || !filter.name.isEmpty() || filter.since || filter.until;
        classUtf8 = filter.classText.toUtf8();
        nameUtf8 = filter.name.toUtf8();
    }

    // The columns of a header line: by their titles, wherever they stand; a column the program
    // does not know (a newer program's) is passed over, one it lacks reads as nothing.
    void readHeader() {
        const qsizetype count = fields.count;
        bool prefix = count <= qsizetype(titles.size());
        for (qsizetype i = 0; prefix && i < count; ++i)
            prefix = fields.field[std::size_t(i)] == QByteArrayView(titles[std::size_t(i)]);
        if (prefix) {
            // An older program's header, or today's: the lines under it may hold every column
            // today's program writes.
            map = today;
            return;
        }
        map.today = false;
        map.fieldOf.assign(titles.size(), -1);
        map.leastFields = 0;
        const qsizetype firstColumns = qsizetype(titles.size() - std::size(kHistoryLaterColumns));
        for (qsizetype i = 0; i < count; ++i) {
            for (std::size_t column = 0; column < titles.size(); ++column) {
                if (map.fieldOf[column] < 0 &&
                    fields.field[std::size_t(i)] == QByteArrayView(titles[column])) {
                    map.fieldOf[column] = int(i);
                    if (qsizetype(column) < firstColumns)
                        map.leastFields = i + 1;
                    break;
                }
            }
        }
        bool identity = true;
        for (std::size_t column = 0; column < titles.size(); ++column)
            identity = identity && map.fieldOf[column] == int(column);
        map.today = identity;
    }

    // Whether the record, its fields as `map` places them, is one the filter lets through.
    bool matches(const ColumnMap& by) const {
        const auto text = [&](int column) {
            const int index = by.fieldOf[std::size_t(column)];
            return index < 0 || index >= fields.count ? QByteArrayView()
                                                      : fields.field[std::size_t(index)];
        };
        if (!filter.classText.isEmpty() && !textIs(text(Class), filter.classText, classUtf8))
            return false;
        if (!filter.name.isEmpty() && !textIs(text(Name), filter.name, nameUtf8))
            return false;
        if (filter.since || filter.until) {
            // The day where it was played, as the record's date gives it.
            const QByteArrayView date = text(Date);
            const QDate day(digitsAt(date, 0, 4), digitsAt(date, 5, 2), digitsAt(date, 8, 2));
            if ((filter.since && day < *filter.since) || (filter.until && day > *filter.until))
                return false;
        }
        return true;
    }

    // One line: `content` without its line end, `bytes` with it.
    void line(QByteArrayView content, QByteArrayView bytes, bool crLf) {
        if (content.startsWith(QByteArrayView(kBom)))
            content = content.sliced(3);
        if (content.isEmpty())
            return;
        fields.crLf = crLf;
        if (!splitLine(content, fields)) {
            ++damaged;
            return;
        }
        if (fields.field[0] == QByteArrayView(kDateTitle)) {
            readHeader();
            return;
        }
        // Made at once when every record is taken whole; otherwise only once it is let through.
        const bool makeNow = !narrowed && lines != Lines::Copied;
        const ColumnMap* by = &map;
        if (!readRecord(map, fields, tasks, makeNow, record)) {
            // A line today's program wrote into a file of another's header is read as today's.
            if (map.today || !readRecord(today, fields, tasks, makeNow, record)) {
                ++damaged;
                return;
            }
            by = &today;
        }
        if (narrowed && !matches(*by))
            return;
        const bool plain = by->today && plainLine(fields, titles.size());
        if (lines == Lines::Copied && plain) {
            take(empty, HistoryLine{bytes, true});
            return;
        }
        if (!makeNow)
            readRecord(*by, fields, tasks, true, record);
        const bool asWritten = lines != Lines::Ignored && by->today &&
                               fields.count == qsizetype(titles.size()) && fields.crLf &&
                               (plain || historyLine(record) == bytes);
        take(record, HistoryLine{bytes, asWritten});
    }

    // Reads the lines of `bytes`; returns how many bytes were decided. Unless `last`, a line
    // without its end waits for more (and one that ends in CR, for whether LF follows).
    qsizetype read(QByteArrayView bytes, bool last) {
        const char* data = bytes.data();
        const qsizetype size = bytes.size();
        qsizetype at = 0;
        while (at < size) {
            const void* lf = std::memchr(data + at, '\n', std::size_t(size - at));
            const qsizetype lfAt = lf != nullptr ? static_cast<const char*>(lf) - data : size;
            const void* cr = std::memchr(data + at, '\r', std::size_t(lfAt - at));
            qsizetype end = 0;
            qsizetype next = 0;
            bool crLf = false;
            if (cr != nullptr) {
                // CR LF, or a lone CR from an editor.
                end = static_cast<const char*>(cr) - data;
                if (end + 1 < size) {
                    crLf = data[end + 1] == '\n';
                    next = end + (crLf ? 2 : 1);
                } else if (!last) {
                    return at;
                } else {
                    next = size;
                }
            } else if (lf != nullptr) {
                end = lfAt;
                next = lfAt + 1;
            } else if (!last) {
                return at;
            } else {
                end = next = size;
            }
            line(bytes.sliced(at, end - at), bytes.sliced(at, next - at), crLf);
            at = next;
        }
        return at;
    }

    Take take;
    HistoryFilter filter;
    Lines lines;
    std::size_t tasks;
    bool narrowed = false;
    QByteArray classUtf8;
    QByteArray nameUtf8;
    std::vector<QByteArray> titles; // today's columns' titles
    ColumnMap today;                // today's columns in today's order
    ColumnMap map;                  // the columns of the last header read
    LineFields fields;
    HistoryRecord record;
    const HistoryRecord empty;
    qint64 damaged = 0;
};

HistoryParser::HistoryParser(Take take, HistoryFilter filter, Lines lines, TaskList tasks)
    : reader_(std::make_unique<Reader>(std::move(take), std::move(filter), lines, tasks)) {}

HistoryParser::~HistoryParser() = default;

qint64 HistoryParser::damaged() const {
    return reader_->damaged;
}

namespace {

// The first line end in `bytes`: the index after it, or -1.
qsizetype afterLineEnd(QByteArrayView bytes) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || bytes[i] == '\r')
            return i + 1;
    }
    return -1;
}

} // namespace

void HistoryParser::feed(QByteArrayView piece) {
    while (!piece.isEmpty()) {
        if (skipping_) {
            // A line too long to be one the program wrote: passed over to its end.
            const qsizetype end = afterLineEnd(piece);
            if (end < 0)
                return;
            skipping_ = false;
            ++reader_->damaged;
            piece = piece.sliced(end);
            continue;
        }
        if (pending_.isEmpty()) {
            // Read where the bytes lie; only a line not yet ended is kept.
            keep(piece.sliced(reader_->read(piece, false)));
            return;
        }
        // The line begun in an earlier piece, up to its end.
        const qsizetype end = afterLineEnd(piece);
        if (end < 0) {
            keep(piece);
            return;
        }
        pending_.append(piece.first(end));
        pending_.remove(0, reader_->read(pending_, false));
        piece = piece.sliced(end);
    }
}

void HistoryParser::keep(QByteArrayView bytes) {
    pending_.append(bytes);
    if (pending_.size() > kLongestLine && !pending_.endsWith('\r')) {
        pending_ = QByteArray();
        skipping_ = true;
    }
}

void HistoryParser::finish() {
    if (skipping_)
        ++reader_->damaged;
    else
        reader_->read(pending_, true);
    skipping_ = false;
    pending_ = QByteArray();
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
