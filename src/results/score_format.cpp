// The record formats: the bytes of a record, the lenient streaming reader and the compact list it
// fills, and the lines of the journal of kept games and of the lab's ledger.
#include "results/score_format.h"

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

// A score line as the game writes it: one or more spaces, decimal digits that fit in 64 bits, one
// or more spaces, nothing else. -1 when the line is not one. A torn score line (" 17", without
// its closing space) is not one.
qint64 scoreOfLine(const char* begin, const char* end) {
    const char* p = begin;
    while (p != end && *p == ' ') {
        ++p;
    }
    if (p == begin) {
        return -1;
    }
    const char* digits = p;
    qint64 value = 0;
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    while (p != end && *p >= '0' && *p <= '9') {
        const int d = *p - '0';
        if (value > (kMax - d) / 10) {
            return -1;
        }
        value = value * 10 + d;
        ++p;
    }
    if (p == digits || p == end || *p != ' ') {
        return -1;
    }
    while (p != end && *p == ' ') {
        ++p;
    }
    return p == end ? value : -1;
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

// How the reader takes a file apart. Nothing in the file is ever changed; what does not fit is
// skipped. The rule rests on what the writer guarantees: every record starts on a line of its
// own, and its second line is a score line of a fixed form (spaces, digits, spaces; see
// scoreOfLine). A name may look like anything, a score line included (" 17 " is a valid name).
//  - Lines end at CR LF, at a lone LF or at a lone CR; a last line without a line end counts.
//  - Score lines come in runs. A run is paired from its end backwards: its last two lines are
//    a name and its score, and so on. When one line of the run is left over at its start, it is
//    the score of the line just before the run (when that line is a name we can show).
//  - Every other line — an empty line, a name without its score, a torn score line (" 17") —
//    stands alone and is skipped.
//  Since a record always ends a run or is the name before one, a damaged line can only ever
//  mislead the pairing of records before it: a record written after it is always read with its
//  own name and Score.
//  - A name is read exactly as written ("007" stays "007", spaces stay), cut to
//    kMaxReadNameLength characters; a name with control characters (binary junk) is dropped.
std::vector<ScoreRecord> parseScoreFile(const QByteArray& bytes) {
    ScoreFileParser parser;
    parser.feed(bytes);
    parser.finish();
    return parser.records().toVector();
}

// The rule above, a piece at a time. A run can only be paired once it has ended. Its first line
// waits in the parser (a run of one line is how the game writes every record); from its second
// line on, the run's lines wait in the list's pool, each as it would be stored as a name (one head
// byte, at most 32 bytes, and the line's Score only when the kept bytes are not the whole line),
// preceded by the line before the run when that may be a name. When the run ends, its records are
// written over those lines from the run's start: a record never takes more room than the lines it
// is made of, so the pool never holds more than the names' bytes and the lines of the one
// unfinished run.
namespace {

constexpr unsigned char kValueFollows = 0x40;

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

void ScoreFileParser::feed(QByteArrayView piece) {
    const char* p = piece.data();
    const char* const end = p + piece.size();
    if (p != end && afterCr_) {
        afterCr_ = false;
        if (*p == '\n') {
            ++p;
        }
    }
    while (p != end) {
        const char* q = p;
        while (q != end && *q != '\r' && *q != '\n') {
            ++q;
        }
        take(p, q);
        if (q == end) {
            break;
        }
        endLine();
        if (*q == '\r') {
            if (q + 1 == end) {
                afterCr_ = true;
            } else if (q[1] == '\n') {
                ++q;
            }
        }
        p = q + 1;
    }
}

void ScoreFileParser::finish() {
    if (lineBytes_ > 0) {
        endLine();
    }
    afterCr_ = false;
    endRun();
}

// Part of a line: the bytes kept for its name, whether it holds a control character, and one step
// of the score line's form (see scoreOfLine) for each byte.
void ScoreFileParser::take(const char* begin, const char* end) {
    if (begin == end) {
        return;
    }
    lineBytes_ += end - begin;
    const qsizetype room = kMaxReadNameLength - line_.length;
    if (room > 0) {
        const qsizetype n = std::min<qsizetype>(room, end - begin);
        std::memcpy(line_.text.data() + line_.length, begin, std::size_t(n));
        line_.length += n;
    }
    if (state_ == ScoreState::Not) {
        // No score line: only a control character still matters.
        for (const char* p = begin; p != end && !control_; ++p) {
            const auto b = static_cast<unsigned char>(*p);
            control_ = b < 0x20 || b == 0x7F;
        }
        return;
    }
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    for (const char* p = begin; p != end; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if (b < 0x20 || b == 0x7F) {
            control_ = true;
        }
        const bool digit = b >= '0' && b <= '9';
        switch (state_) {
        case ScoreState::Start:
            state_ = b == ' ' ? ScoreState::Leading : ScoreState::Not;
            break;
        case ScoreState::Leading:
            if (digit) {
                value_ = b - '0';
                state_ = ScoreState::Digits;
            } else if (b != ' ') {
                state_ = ScoreState::Not;
            }
            break;
        case ScoreState::Digits:
            if (digit) {
                const int d = b - '0';
                if (value_ > (kMax - d) / 10) {
                    state_ = ScoreState::Not;
                } else {
                    value_ = value_ * 10 + d;
                }
            } else {
                state_ = b == ' ' ? ScoreState::Trailing : ScoreState::Not;
            }
            break;
        case ScoreState::Trailing:
            if (b != ' ') {
                state_ = ScoreState::Not;
            }
            break;
        case ScoreState::Not:
            break;
        }
    }
}

void ScoreFileParser::endLine() {
    line_.whole = lineBytes_ == line_.length;
    line_.showable = lineBytes_ > 0 && !control_;
    line_.score = state_ == ScoreState::Trailing ? value_ : -1;
    if (!full_) {
        if (line_.score >= 0) {
            keepRunLine(line_);
        } else {
            endRun();
            previous_ = line_;
            havePrevious_ = true;
        }
    }
    line_.length = 0;
    lineBytes_ = 0;
    control_ = false;
    state_ = ScoreState::Start;
    value_ = 0;
}

void ScoreFileParser::keep(const Line& line) {
    QByteArray& pool = list_.pool_;
    constexpr qsizetype kMostBytes = 1 + kMaxReadNameLength + sizeof(qint64);
    if (pool.size() + kMostBytes > ScoreList::kMaxNameBytes) {
        full_ = true;
        return;
    }
    pool.append(char(line.length | (line.whole ? 0 : kValueFollows)));
    pool.append(line.text.data(), line.length);
    if (!line.whole) {
        pool.append(reinterpret_cast<const char*>(&line.score), sizeof line.score);
    }
}

// A run of one line (a record as the game writes it) is paired without the pool.
void ScoreFileParser::keepRunLine(const Line& line) {
    if (!inRun_) {
        inRun_ = true;
        inPool_ = false;
        runFirst_ = line;
        runLines_ = 1;
        return;
    }
    if (!inPool_) {
        inPool_ = true;
        runStart_ = list_.pool_.size();
        runHasName_ = havePrevious_ && previous_.showable;
        if (runHasName_) {
            keep(previous_);
        }
        keep(runFirst_);
    }
    keep(line);
    ++runLines_;
}

void ScoreFileParser::endRun() {
    if (!inRun_) {
        return;
    }
    inRun_ = false;
    if (!inPool_) {
        if (havePrevious_ && previous_.showable) {
            list_.put(list_.pool_.size(), previous_.text.data(), previous_.length, runFirst_.score);
        }
        return;
    }
    QByteArray& pool = list_.pool_;
    if (full_) {
        pool.resize(runStart_);
        return;
    }
    char* const kept = pool.data();
    qint64 read = runStart_;
    qint64 written = runStart_;
    // The next kept line; the name before the run reads as no score, which is never asked for.
    const auto next = [&](Line& line) {
        const auto head = static_cast<unsigned char>(kept[read]);
        line.length = head & ScoreList::kLengthBits;
        std::memcpy(line.text.data(), kept + read + 1, std::size_t(line.length));
        read += 1 + line.length;
        if (head & kValueFollows) {
            std::memcpy(&line.score, kept + read, sizeof line.score);
            read += sizeof line.score;
        } else {
            line.score = scoreOfLine(line.text.data(), line.text.data() + line.length);
        }
    };
    Line name;
    Line score;
    qint64 pairs = runLines_ / 2;
    if (runLines_ % 2 == 1) {
        if (runHasName_) {
            next(name);
        }
        next(score);
        if (runHasName_) {
            written = list_.put(written, name.text.data(), name.length, score.score);
        }
    } else if (runHasName_) {
        next(name); // the line before an even run stands alone
    }
    for (; pairs > 0; --pairs) {
        next(name);
        next(score);
        written = list_.put(written, name.text.data(), name.length, score.score);
    }
    pool.resize(written);
}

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
