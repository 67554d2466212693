// The lab's ledger with its index, and the note of a lab write in progress.
#include "storage/lab_ledger.h"

#include "storage/file_layer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tik {

namespace {

constexpr char kLineEnd[] = "\r\n";
const QString kIndexedName = QStringLiteral("konum.txt");
constexpr qint64 kPiece = 4 << 20; // the ledger is read this much at a time
constexpr int kShards = 256;
// "konum.txt": one record a catch-up, twenty digits and CR LF, the last one counting; cut back
// to one record once it holds this many bytes.
constexpr qint64 kIndexedRecord = 22;
constexpr qint64 kIndexedFileLimit = 64 * 1024;

// The bytes [from, to) of the file; nothing when they cannot all be read.
std::optional<QByteArray> readRange(int fd, qint64 from, qint64 to) {
    QByteArray bytes(to - from, Qt::Uninitialized);
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = os::readAt(fd, from + done, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            return std::nullopt;
        }
        done += n;
    }
    return bytes;
}

std::optional<QByteArray> readFile(const QString& folder, const QString& name) {
    const int fd = openRegularFile(folder, name, OpenFor::Reading);
    if (fd < 0) {
        return std::nullopt;
    }
    const qint64 size = os::sizeOf(fd);
    auto bytes = size < 0 ? std::nullopt : readRange(fd, 0, size);
    closeFile(fd);
    return bytes;
}

bool writeAll(int fd, QByteArrayView bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = os::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            return false;
        }
        done += n;
    }
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = char(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The index file an id belongs in, by its first two hex digits; -1 for a line that is no id.
int shardOf(QByteArrayView id) {
    if (id.size() < 2) {
        return -1;
    }
    const int high = hexDigit(id[0]);
    const int low = hexDigit(id[1]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

QString shardName(int shard) {
    return QStringLiteral("%1.txt").arg(shard, 2, 16, QLatin1Char('0'));
}

// Each line of the bytes, trimmed, handed to `take` (which returns false to stop).
template <typename Take> void forEachLine(QByteArrayView bytes, Take take) {
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            end = bytes.size();
        }
        const QByteArrayView line = bytes.sliced(start, end - start).trimmed();
        if (!line.isEmpty() && !take(line)) {
            return;
        }
        start = end + 1;
    }
}

} // namespace

std::unique_ptr<LabLedger> LabLedger::open(const QString& folder) {
    const int fd = openRegularFile(folder, kLedgerName, OpenFor::Appending);
    return fd < 0 ? nullptr : std::unique_ptr<LabLedger>(new LabLedger(folder, fd));
}

std::unique_ptr<LabLedger> LabLedger::openForReading(const QString& folder) {
    const int fd = openRegularFile(folder, kLedgerName, OpenFor::Reading);
    return fd < 0 ? nullptr : std::unique_ptr<LabLedger>(new LabLedger(folder, fd));
}

LabLedger::~LabLedger() {
    closeFile(fd_);
}

// The index's folder; empty when it is a link (never followed) or no folder.
QString LabLedger::indexFolder() const {
    const QString path = QDir(folder_).filePath(kLedgerIndexName);
    const QFileInfo info(path);
    return info.isSymLink() || (info.exists() && !info.isDir()) ? QString() : path;
}

// How many of the ledger's bytes the index holds; 0 when it says nothing that can be read.
qint64 LabLedger::indexedSize() const {
    const QString index = indexFolder();
    const int fd = index.isEmpty() ? -1 : openRegularFile(index, kIndexedName, OpenFor::Reading);
    if (fd < 0) {
        return 0;
    }
    const qint64 records = os::sizeOf(fd) / kIndexedRecord;
    const auto last = records > 0
                          ? readRange(fd, (records - 1) * kIndexedRecord, records * kIndexedRecord)
                          : std::nullopt;
    closeFile(fd);
    bool ok = false;
    const qint64 size = last && last->endsWith(kLineEnd) ? last->chopped(2).toLongLong(&ok) : 0;
    return ok && size > 0 ? size : 0;
}

namespace {

// The index's folder, made when missing as open as the lab folder, so that every pupil's game
// keeps it up to date.
bool haveIndexFolder(const QString& index, const QString& labFolder) {
    return QFileInfo::exists(index) ||
           (QDir().mkdir(index) &&
            QFile::setPermissions(index, QFileInfo(labFolder).permissions()));
}

// Every shard of the index emptied: the ledger was cut or replaced, the index is made anew.
bool emptyShards(const QString& index) {
    bool ok = true;
    for (int shard = 0; shard < kShards && ok; ++shard) {
        const int fd = openRegularFile(index, shardName(shard), OpenFor::Probing);
        ok = fd < 0 || os::truncateTo(fd, 0);
        closeFile(fd);
    }
    return ok;
}

// The ledger's ids from `at` up to `size`, each appended to its shard, a piece at a time, and
// the shards written made durable. Returns where the index now ends (a line still being written,
// or one that cannot be read, waits for the next time); none when a shard could not be written.
std::optional<qint64> indexLines(int ledger, qint64 at, qint64 size, const QString& index) {
    std::array<int, kShards> shards;
    shards.fill(-1);
    const auto shardFd = [&](int shard) {
        if (shards[shard] < 0) {
            shards[shard] = openRegularFile(index, shardName(shard), OpenFor::Appending);
        }
        return shards[shard];
    };
    bool ok = true;
    std::array<QByteArray, kShards> lines;
    while (ok && at < size) {
        const auto piece = readRange(ledger, at, std::min(size, at + kPiece));
        const qsizetype end = piece ? piece->lastIndexOf('\n') : -1;
        if (end < 0) {
            break;
        }
        forEachLine(QByteArrayView(*piece).first(end), [&](QByteArrayView id) {
            if (const int shard = shardOf(id); shard >= 0) {
                lines[shard] += id.toByteArray().toLower() + kLineEnd;
            }
            return true;
        });
        for (int shard = 0; shard < kShards && ok; ++shard) {
            ok = lines[shard].isEmpty() || writeAll(shardFd(shard), lines[shard]);
            lines[shard].clear();
        }
        at += end + 1;
    }
    for (const int fd : shards) {
        ok = ok && (fd < 0 || os::syncData(fd));
        closeFile(fd);
    }
    return ok ? std::optional<qint64>(at) : std::nullopt;
}

// Notes how far the index reaches, the file of these notes started again once it is large.
bool noteIndexed(const QString& index, qint64 at) {
    const int indexed = openRegularFile(index, kIndexedName, OpenFor::Appending);
    const qint64 indexedBytes = indexed < 0 ? -1 : os::sizeOf(indexed);
    const bool ok = indexedBytes >= 0 &&
                    (indexedBytes < kIndexedFileLimit || os::truncateTo(indexed, 0)) &&
                    writeAll(indexed, QByteArray::number(at).rightJustified(20, '0') + kLineEnd);
    closeFile(indexed);
    return ok;
}

} // namespace

bool LabLedger::catchUp() {
    const QString index = indexFolder();
    if (index.isEmpty() || !haveIndexFolder(index, folder_)) {
        return false;
    }
    const qint64 size = os::sizeOf(fd_);
    qint64 at = indexedSize();
    if (size < 0) {
        return false;
    }
    if (at > size) {
        if (!emptyShards(index)) {
            return false;
        }
        at = 0;
    }
    const std::optional<qint64> reached = indexLines(fd_, at, size, index);
    return reached.has_value() && noteIndexed(index, *reached);
}

std::optional<QSet<QByteArray>> LabLedger::held(const QList<QByteArray>& ids) const {
    QSet<QByteArray> held;
    QSet<QByteArray> sought;
    for (const QByteArray& id : ids) {
        sought.insert(id.toLower());
    }
    const qint64 size = os::sizeOf(fd_);
    qint64 from = indexedSize();
    if (size < 0) {
        return std::nullopt;
    }
    if (from > size) {
        from = 0; // an index of another ledger: not asked
    }
    const QString index = indexFolder();
    for (const QByteArray& id : ids) {
        const int shard = from > 0 ? shardOf(id) : -1;
        const auto indexed = shard < 0 ? std::nullopt : readFile(index, shardName(shard));
        if (!indexed) {
            continue;
        }
        forEachLine(*indexed, [&](QByteArrayView line) {
            if (line.compare(id, Qt::CaseInsensitive) == 0) {
                held.insert(id);
                return false;
            }
            return true;
        });
    }
    qint64 at = from;
    while (at < size && held.size() < sought.size()) {
        const qint64 to = std::min(size, at + kPiece);
        const auto piece = readRange(fd_, at, to);
        // Whole lines only, but for the ledger's last line, which may lack its line end.
        const qsizetype end = !piece       ? -1
                              : to == size ? piece->size()
                                           : piece->lastIndexOf('\n') + 1;
        if (end <= 0) {
            return std::nullopt; // not readable, or a line longer than a piece: no ledger
        }
        forEachLine(QByteArrayView(*piece).first(end), [&](QByteArrayView line) {
            const QByteArray id = line.toByteArray().toLower();
            if (sought.contains(id)) {
                for (const QByteArray& asked : ids) {
                    if (asked.toLower() == id) {
                        held.insert(asked);
                    }
                }
            }
            return true;
        });
        at += end;
    }
    return held;
}

QByteArray LabWriteNote::text() const {
    QByteArray sizes;
    for (int file = 0; file < Files; ++file) {
        sizes += QByteArray::number(before[file]) + ' ' + QByteArray::number(after[file]) + ' ';
    }
    return sizes + ledgerBytes.toBase64() + kLineEnd;
}

std::optional<LabWriteNote> LabWriteNote::parse(const QByteArray& text) {
    if (!text.endsWith(kLineEnd)) {
        return std::nullopt; // the note itself was cut: no file had been touched yet
    }
    const QList<QByteArray> fields = text.chopped(2).split(' ');
    if (fields.size() != 2 * Files + 1) {
        return std::nullopt;
    }
    LabWriteNote note;
    for (int file = 0; file < Files; ++file) {
        bool before = false;
        bool after = false;
        note.before[file] = fields[2 * file].toLongLong(&before);
        note.after[file] = fields[2 * file + 1].toLongLong(&after);
        if (!before || !after || note.before[file] < 0 || note.after[file] < note.before[file]) {
            return std::nullopt;
        }
    }
    const auto ledger =
        QByteArray::fromBase64Encoding(fields.last(), QByteArray::AbortOnBase64DecodingErrors);
    if (!ledger) {
        return std::nullopt;
    }
    note.ledgerBytes = *ledger;
    return note;
}

bool writeLabNote(int note, const LabWriteNote& writing, const WriteFunction& write) {
    return (os::sizeOf(note) == 0 || os::truncateTo(note, 0)) &&
           appendLocked(note, writing.text(), write);
}

// Not waited for on the disk: a note that comes back after a crash is found whole and cleared.
bool clearLabNote(int note) {
    return os::truncateTo(note, 0, false);
}

bool settleLabWrite(int note, const std::array<int, LabWriteNote::Files>& files) {
    const qint64 noteSize = os::sizeOf(note);
    const auto text = noteSize < 0 ? std::nullopt : readRange(note, 0, noteSize);
    if (!text) {
        return false;
    }
    const std::optional<LabWriteNote> left =
        text->isEmpty() ? std::nullopt : LabWriteNote::parse(*text);
    if (left) {
        const int ledger = files[LabWriteNote::Ledger];
        const qint64 end = left->after[LabWriteNote::Ledger];
        const qint64 idsFrom = end - left->ledgerBytes.size();
        const auto ids = idsFrom >= 0 && os::sizeOf(ledger) >= end ? readRange(ledger, idsFrom, end)
                                                                   : std::nullopt;
        if (!(ids && *ids == left->ledgerBytes)) {
            // Cut short before its ids were in: back to the sizes before, where nobody wrote since.
            for (int file = 0; file < LabWriteNote::Files; ++file) {
                const qint64 size = os::sizeOf(files[file]);
                if (size > left->before[file] && size <= left->after[file] &&
                    !os::truncateTo(files[file], left->before[file])) {
                    return false;
                }
            }
        }
    }
    if (!text->isEmpty()) {
        clearLabNote(note); // a note that stays is found settled again
    }
    return true;
}

} // namespace tik
