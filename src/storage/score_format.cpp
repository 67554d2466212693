// The record formats: the bytes of a record, the compact list of records (its reader is in
// score_file_parser.cpp), and the lines of the journal of kept games and of the lab's ledger.
#include "storage/score_format.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace tik {

namespace {

constexpr char kLineEnd[] = "\r\n";

QByteArray nameAndScoreLines(const QString& name, qint64 score) {
    const QString recordable = recordableName(name);
    if (score < 0 || recordable.isEmpty()) {
        return {};
    }
    QByteArray bytes = toWindows1254(recordable);
    bytes += kLineEnd;
    bytes += ' ';
    bytes += QByteArray::number(score);
    bytes += ' ';
    bytes += kLineEnd;
    return bytes;
}

} // namespace

QByteArray scoreFileRecord(const QString& name, qint64 score) {
    return nameAndScoreLines(name, score);
}

QByteArray scoreLogRecord(const QString& name, qint64 score, const QString& classText) {
    QByteArray bytes = nameAndScoreLines(name, score);
    if (!bytes.isEmpty()) {
        bytes += toWindows1254(recordableText(classText, std::numeric_limits<qsizetype>::max()));
        bytes += kLineEnd;
    }
    return bytes;
}

namespace {

// Sorts distinct 64-bit keys in place, a byte at a time from the byte at `shift` down: each byte
// splits the keys into 256 buckets, which are swapped into place, then each bucket is sorted by
// the next byte. A byte all keys share is skipped; small buckets are left to std::sort.
void sortEntries(quint64* begin, quint64* end, int shift) {
    constexpr std::ptrdiff_t kSmall = 64;
    for (;;) {
        if (end - begin <= kSmall) {
            std::sort(begin, end);
            return;
        }
        std::array<std::ptrdiff_t, 256> count{};
        for (const quint64* p = begin; p != end; ++p) {
            ++count[(*p >> shift) & 0xFF];
        }
        if (count[(*begin >> shift) & 0xFF] == end - begin) {
            if (shift == 0) {
                return;
            }
            shift -= 8;
            continue;
        }
        std::array<std::ptrdiff_t, 256> next{};
        std::array<std::ptrdiff_t, 256> last{};
        std::ptrdiff_t at = 0;
        for (int b = 0; b < 256; ++b) {
            next[b] = at;
            at += count[b];
            last[b] = at;
        }
        for (int b = 0; b < 256; ++b) {
            while (next[b] < last[b]) {
                quint64 key = begin[next[b]];
                int d = int((key >> shift) & 0xFF);
                while (d != b) {
                    std::swap(key, begin[next[d]++]);
                    d = int((key >> shift) & 0xFF);
                }
                begin[next[b]++] = key;
            }
        }
        if (shift == 0) {
            return;
        }
        std::ptrdiff_t from = 0;
        for (int b = 0; b < 256; ++b) {
            if (count[b] > 1) {
                sortEntries(begin + from, begin + from + count[b], shift - 8);
            }
            from += count[b];
        }
        return;
    }
}

} // namespace

qint64 ScoreList::bigScoreAt(quint64 entry) const {
    const auto at = qsizetype(entry & 0xFFFFFFFFULL);
    const qsizetype length = static_cast<unsigned char>(pool_[at]) & kLengthBits;
    qint64 score = 0;
    std::memcpy(&score, pool_.constData() + at + 1 + length, sizeof score);
    return score;
}

QString ScoreList::name(std::size_t i) const {
    const auto at = qsizetype(entries_[qsizetype(i)] & 0xFFFFFFFFULL);
    return fromWindows1254(QByteArray::fromRawData(
        pool_.constData() + at + 1, static_cast<unsigned char>(pool_[at]) & kLengthBits));
}

qsizetype ScoreList::nameLength(std::size_t i) const {
    const auto at = qsizetype(entries_[qsizetype(i)] & 0xFFFFFFFFULL);
    return static_cast<unsigned char>(pool_[at]) & kLengthBits;
}

// Writes a record's name at `at`, either the end of the pool or (for the parser) over lines
// already read; returns where the next one goes. Scores are never negative.
qint64 ScoreList::put(qint64 at, const char* name, qsizetype length, qint64 score) {
    length = std::min(length, kMaxReadNameLength);
    const bool big = quint64(score) >= kBigScoreEntry;
    const qsizetype size = 1 + length + (big ? qsizetype(sizeof score) : 0);
    if (at == pool_.size()) {
        if (at + size > kMaxNameBytes) {
            return at;
        }
        pool_.resize(at + size);
    }
    Q_ASSERT(at + size <= pool_.size());
    char* const out = pool_.data() + at;
    out[0] = char(length | (big ? kBigScore : 0));
    std::memcpy(out + 1, name, std::size_t(length));
    if (big) {
        std::memcpy(out + 1 + length, &score, sizeof score);
    }
    entries_.append(((big ? kBigScoreEntry : quint64(score)) << 32) | quint64(at));
    return at + size;
}

void ScoreList::push_back(const ScoreRecord& record) {
    const QByteArray name = toWindows1254(record.name);
    put(pool_.size(), name.constData(), name.size(), record.score);
}

void ScoreList::append(const ScoreList& other) {
    const qint64 shift = pool_.size();
    if (shift + other.pool_.size() > kMaxNameBytes) {
        return;
    }
    pool_.append(other.pool_);
    entries_.reserve(entries_.size() + other.entries_.size());
    for (const quint64 entry : other.entries_) {
        entries_.append(entry + quint64(shift));
    }
}

std::vector<ScoreRecord> ScoreList::toVector() const {
    std::vector<ScoreRecord> records;
    records.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) {
        records.push_back((*this)[i]);
    }
    return records;
}

// An entry orders by its Score, then by where its name lies: names are only ever added at the end
// of the pool (or, by the parser, in file order), so that is the order the records were added in.
void ScoreList::sortByScore() {
    quint64* const begin = entries_.data();
    quint64* const end = begin + entries_.size();
    sortEntries(begin, end, 56);
    // Scores too big for an entry sort last, among themselves by where their names lie: order
    // those by the Score itself.
    quint64* const big =
        std::partition_point(begin, end, [](quint64 e) { return (e >> 32) != kBigScoreEntry; });
    std::sort(big, end, [this](quint64 a, quint64 b) {
        const qint64 scoreA = bigScoreAt(a);
        const qint64 scoreB = bigScoreAt(b);
        return scoreA != scoreB ? scoreA < scoreB : a < b;
    });
}

// ---- Kept games and the lab's ledger.

namespace {

constexpr char kKeptMark[] = "K";
constexpr char kHomeMark[] = "T";
constexpr char kField = '\t';

} // namespace

QByteArray keptGameRecords(const std::vector<KeptGame>& games, bool log) {
    QByteArray bytes;
    for (const KeptGame& game : games) {
        bytes += log ? scoreLogRecord(game.name, game.score, game.classText)
                     : scoreFileRecord(game.name, game.score);
    }
    return bytes;
}

QByteArray keptGameHistory(const std::vector<KeptGame>& games) {
    QByteArray bytes;
    for (const KeptGame& game : games) {
        bytes += game.history;
    }
    return bytes;
}

QByteArray ledgerLine(const QByteArray& id) {
    return id + kLineEnd;
}

QSet<QByteArray> ledgerIds(const QByteArray& ledger) {
    QSet<QByteArray> lines;
    for (const QByteArray& line : ledger.split('\n')) {
        const QByteArray id = line.trimmed();
        if (!id.isEmpty()) {
            lines.insert(id);
        }
    }
    return lines;
}

std::vector<KeptGame> keptGamesNotIn(const std::vector<KeptGame>& games,
                                     const QSet<QByteArray>& ids) {
    std::vector<KeptGame> out;
    for (const KeptGame& game : games) {
        if (!ids.contains(game.id)) {
            out.push_back(game);
        }
    }
    return out;
}

void addKeptGames(std::vector<KeptGame>& to, const std::vector<KeptGame>& more) {
    for (const KeptGame& game : more) {
        if (std::none_of(to.begin(), to.end(),
                         [&](const KeptGame& g) { return g.id == game.id; })) {
            to.push_back(game);
        }
    }
}

QByteArray keptLine(const KeptGame& game) {
    return QByteArray(kKeptMark) + kField + game.id + kField + QByteArray::number(game.score) +
           kField + recordableName(game.name).toUtf8() + kField +
           recordableText(game.classText, kMaxNameLength).toUtf8() +
           (game.history.isEmpty() ? QByteArray() : kField + game.history.toBase64()) + kLineEnd;
}

QByteArray homeLine(const QByteArray& id) {
    return QByteArray(kHomeMark) + kField + id + kLineEnd;
}

std::vector<KeptGame> pendingKeptGames(const QByteArray& journal) {
    std::vector<KeptGame> kept;
    QSet<QByteArray> home;
    for (const QByteArray& raw : journal.split('\n')) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        const QList<QByteArray> fields = line.split(kField);
        if (fields.size() == 2 && fields[0] == kHomeMark) {
            home.insert(fields[1]);
            continue;
        }
        bool number = false;
        const qint64 score =
            fields.size() == 5 || fields.size() == 6 ? fields[2].toLongLong(&number) : -1;
        if (fields[0] != kKeptMark || !number || score < 0 || fields[1].isEmpty() ||
            fields[3].isEmpty()) {
            continue; // a torn or foreign line
        }
        // A history line that does not decode is left out; the game itself still counts.
        const auto history =
            fields.size() == 6
                ? QByteArray::fromBase64Encoding(fields[5], QByteArray::AbortOnBase64DecodingErrors)
                : QByteArray::FromBase64Result{};
        addKeptGames(kept,
                     {KeptGame{fields[1], QString::fromUtf8(fields[3]), score,
                               QString::fromUtf8(fields[4]), history ? *history : QByteArray()}});
    }
    return keptGamesNotIn(kept, home);
}

} // namespace tik
