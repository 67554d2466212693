// The record formats and their readers, pure functions over bytes: "fare.bmp" (name, score) and
// "fare1.bmp" (name, score, class), Windows-1254, CR LF; the journal of kept games and the lab's
// ledger. Nothing here touches a file.
#pragma once

#include "storage/code_page.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace tik {

// A longer name line (written by another program, such as a UTF-8 editor) is still read, cut to
// this many characters: the record is kept, the row shows what it can hold.
inline constexpr qsizetype kMaxReadNameLength = 32;

// One game as read back from the score file.
struct ScoreRecord {
    QString name; // exactly as written: "007" stays "007", leading spaces stay
    qint64 score = 0;
    bool operator==(const ScoreRecord& other) const = default;
};

// The bytes of one record: name CR LF, space digits space CR LF [, class CR LF].
// The name goes through recordableName() and the class text through the same replacements
// (without the cut); a negative score or an empty name gives no bytes at all, since such a
// record could not be read back.
QByteArray scoreFileRecord(const QString& name, qint64 score);
QByteArray scoreLogRecord(const QString& name, qint64 score, const QString& classText);

// The records of one or more score files, held compactly: every name as its Windows-1254 bytes
// in one pool, and 8 bytes a record beside it (its Score, where its name lies). A record becomes
// a ScoreRecord only when it is asked for: the rows of one page, one line of a printout.
// Records are kept in the order they were added until sortByScore() or swap() reorders them.
class ScoreList {
public:
    // The names a list can hold, in bytes: past this (a file of several gigabytes) no record is
    // added.
    static constexpr qint64 kMaxNameBytes = 0xFFFFFFFFLL;

    std::size_t size() const { return std::size_t(entries_.size()); }
    bool empty() const { return entries_.isEmpty(); }
    ScoreRecord operator[](std::size_t i) const { return {name(i), score(i)}; }
    ScoreRecord front() const { return (*this)[0]; }
    ScoreRecord back() const { return (*this)[size() - 1]; }
    qint64 score(std::size_t i) const { return scoreAt(entries_[qsizetype(i)]); }
    QString name(std::size_t i) const;
    qsizetype nameLength(std::size_t i) const; // in characters, without decoding the name

    // The name is stored in Windows-1254 (what the code page lacks becomes "?"), cut to
    // kMaxReadNameLength characters.
    void push_back(const ScoreRecord& record);
    void append(const ScoreList& other);
    std::vector<ScoreRecord> toVector() const;

    // Records i and j change places.
    void swap(std::size_t i, std::size_t j) {
        std::swap(entries_[qsizetype(i)], entries_[qsizetype(j)]);
    }
    // Ascending Score; records with equal Scores keep the order they were added in.
    void sortByScore();

    class const_iterator {
    public:
        using value_type = ScoreRecord;
        using difference_type = std::ptrdiff_t;
        const_iterator(const ScoreList* list, std::size_t at) : list_(list), at_(at) {}
        ScoreRecord operator*() const { return (*list_)[at_]; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const const_iterator& other) const = default;

    private:
        const ScoreList* list_;
        std::size_t at_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    friend class ScoreFileParser;
    // A record's name in the pool: one head byte (the length, kBigScore when the Score follows
    // the name), the name's bytes, then a Score too big for an entry as 8 bytes. An entry is the
    // Score (or kBigScoreEntry) in its upper 32 bits and the name's place in the pool in its
    // lower 32, so that entries added later sort after earlier ones of the same Score.
    static constexpr quint64 kBigScoreEntry = 0xFFFFFFFFULL;
    static constexpr unsigned char kBigScore = 0x80;
    static constexpr unsigned char kLengthBits = 0x3F;
    qint64 put(qint64 at, const char* name, qsizetype length, qint64 score);
    qint64 scoreAt(quint64 entry) const {
        return (entry >> 32) != kBigScoreEntry ? qint64(entry >> 32) : bigScoreAt(entry);
    }
    qint64 bigScoreAt(quint64 entry) const;

    QByteArray pool_;
    QList<quint64> entries_;
};

// Reads a score file's contents as they come, a piece at a time, from any source (a file, a
// pipe): feed() every piece in order, then finish(). It keeps only the line being read and the
// lines of an unfinished run of score lines (in the list's pool), never the whole contents. The
// records are exactly those parseScoreFile() reads from the same bytes, however they were cut.
class ScoreFileParser {
public:
    void feed(QByteArrayView piece);
    // The contents are over: a last line without its line end counts.
    void finish();
    const ScoreList& records() const { return list_; }
    ScoreList takeRecords() { return std::move(list_); }

private:
    // A line kept for the pairing: the first kMaxReadNameLength bytes, whether it may be a name,
    // and its Score when it is a score line (-1 when not).
    struct Line {
        std::array<char, kMaxReadNameLength> text{};
        qsizetype length = 0; // bytes kept in text
        bool whole = true;    // text holds the whole line
        bool showable = false;
        qint64 score = -1;
    };
    enum class ScoreState { Start, Leading, Digits, Trailing, Not };
    void take(const char* begin, const char* end);
    void stepScore(unsigned char b);
    void endLine();
    void keepRunLine(const Line& line);
    void keep(const Line& line);
    void endRun();

    ScoreList list_;
    // The line being read.
    Line line_;
    qint64 lineBytes_ = 0;
    bool control_ = false;
    ScoreState state_ = ScoreState::Start;
    qint64 value_ = 0;
    bool afterCr_ = false; // a CR ended the last line: an LF right after it belongs to it
    // The line before the current run (or the last line read, outside a run).
    bool havePrevious_ = false;
    Line previous_;
    // The run of score lines being read: its first line here; from its second line on, every
    // line in the pool from runStart_.
    bool inRun_ = false;
    Line runFirst_;
    bool inPool_ = false;
    bool runHasName_ = false; // the line before the run is kept first, as a possible name
    qint64 runStart_ = 0;
    qint64 runLines_ = 0;
    bool full_ = false;
};

// Every record of a score file's contents, in file order; the rule is written beside the
// definition. Any line end (CR LF, LF, CR) is accepted.
std::vector<ScoreRecord> parseScoreFile(const QByteArray& bytes);

// One game kept in a later place while the lab's file could not take it, until it is carried
// there. The id tells whether the lab's file already holds it (see the ledger below).
struct KeptGame {
    QByteArray id; // 32 hex digits
    QString name;  // as recorded
    qint64 score = 0;
    QString classText;
    QByteArray history; // the game's line of the history (historyLine()); empty when none
    bool operator==(const KeptGame& other) const = default;
};

// The records of kept games, one after the other, as the score file (or, with `log`, the score
// log) holds them.
QByteArray keptGameRecords(const std::vector<KeptGame>& games, bool log);

// The journal of kept games of a folder or held file: "fare-bekleyen.txt", UTF-8, CR LF; a line
// "K", id, score, name, class, history (tab-separated; the game's history line in Base64, which
// older lines lack) for a kept game, "T", id once it is home.
QByteArray keptLine(const KeptGame& game);
QByteArray homeLine(const QByteArray& id);
std::vector<KeptGame> pendingKeptGames(const QByteArray& journal);

// The lab's ledger, "fare-kimlik.txt": the id of every game its score file holds, one a line.
QByteArray ledgerLine(const QByteArray& id);
QSet<QByteArray> ledgerIds(const QByteArray& ledger);

// Kept games of both lists, each id once.
void addKeptGames(std::vector<KeptGame>& to, const std::vector<KeptGame>& more);
// The history lines of kept games, one after the other.
QByteArray keptGameHistory(const std::vector<KeptGame>& games);
// The games whose ids are not among `ids`.
std::vector<KeptGame> keptGamesNotIn(const std::vector<KeptGame>& games,
                                     const QSet<QByteArray>& ids);

} // namespace tik
