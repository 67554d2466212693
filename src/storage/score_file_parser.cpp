// The score file's parser: the rule by which a file is taken apart, and the parser that applies it
// a piece at a time, filling a ScoreList.
#include "storage/score_format.h"

#include <cstring>
#include <limits>

namespace tik {

namespace {

constexpr unsigned char kValueFollows = 0x40;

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

// One byte of the score line's form: spaces, digits (a value that would overflow is none),
// spaces.
inline void ScoreFileParser::stepScore(unsigned char b) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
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
    for (const char* p = begin; p != end; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if (b < 0x20 || b == 0x7F) {
            control_ = true;
        }
        stepScore(b);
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

} // namespace tik
