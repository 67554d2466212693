// Score files: "fare.bmp" (name, score) and "fare1.bmp" (name, score, class), Windows-1254, CR LF.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tik {

// The longest name the score files hold, in characters.
inline constexpr qsizetype kMaxNameLength = 16;
// A longer name line (written by another program, such as a UTF-8 editor) is still read, cut to
// this many characters: the record is kept, the row shows what it can hold.
inline constexpr qsizetype kMaxReadNameLength = 32;

// One game as read back from the score file.
struct ScoreRecord {
    QString name; // exactly as written: "007" stays "007", leading spaces stay
    qint64 score = 0;
    bool operator==(const ScoreRecord& other) const = default;
};

// The name as the result screen shows it and the score files record it: Unicode NFC;
// characters Windows-1254 lacks become "?"; line breaks, tabs and other control characters
// become a space; a comma becomes ";" and a double quote "'" so that no record is ever split;
// then the first 16 characters.
QString recordableName(const QString& typed);

// Windows-1254 on every Qt build (a table of our own: no silent fallback to Latin-1 or UTF-8).
// Characters outside the code page become "?".
QByteArray toWindows1254(const QString& text);
QString fromWindows1254(const QByteArray& bytes);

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

// The two files of one folder, opened once and held open: regular files only (never through a
// symbolic link), created when missing. Used where the program may open them only at its start
// (the games group's folder); every later append and read goes through these descriptors.
class OpenScoreFiles {
public:
    // Null when the score file cannot be opened for appending; the log is optional.
    static std::shared_ptr<const OpenScoreFiles> open(const QString& folder);
    ~OpenScoreFiles();
    OpenScoreFiles(const OpenScoreFiles&) = delete;
    OpenScoreFiles& operator=(const OpenScoreFiles&) = delete;

    QString folder() const { return folder_; }
    int scoreFile() const { return scoreFile_; }
    int scoreLog() const { return scoreLog_; } // -1 when it could not be opened
    int journal() const { return journal_; }   // kept games; -1 when it could not be opened

private:
    OpenScoreFiles(QString folder, int scoreFile, int scoreLog, int journal)
        : folder_(std::move(folder)), scoreFile_(scoreFile), scoreLog_(scoreLog),
          journal_(journal) {}
    QString folder_;
    int scoreFile_ = -1;
    int scoreLog_ = -1;
    int journal_ = -1;
};

// One folder where the score files may live.
struct ScorePlace {
    enum class Kind {
        Lab,     // the folder named by the system setting: used as it is, never created
        PerPc,   // the files held open at start-up, shared by every account of the PC
        Program, // the program's own folder
        User,    // the per-user data folder: this account's games only
    };
    Kind kind = Kind::Program;
    QString folder;
    std::shared_ptr<const OpenScoreFiles> held; // set for PerPc: its folder is never reopened
};

// What the system setting file gave (see score_setup.h): the lab folder, or why the file
// cannot be used.
struct LabSetting {
    QString folder;     // the lab folder; empty when there is none to use
    QString problem;    // why the file cannot be used, one Turkish phrase; empty when it can be,
                        // when it does not exist and when it names no folder
    bool found = false; // the file exists
    bool operator==(const LabSetting& other) const = default;
};

// What the system decided at start-up (see score_setup.h); empty in tests and on a plain build.
struct ScoreSetup {
    QString labFolder;                           // the setting's folder, empty when not set
    std::shared_ptr<const OpenScoreFiles> perPc; // the per-PC files, null when not held
    LabSetting setting{};                        // the setting as read, for the reports
};

// How a place stands right now, for the teacher's check.
struct PlaceProbe {
    enum class State {
        Writable,     // the score file opens for appending
        WouldCreate,  // no score file yet; the first game creates it
        NotWritable,  // the folder or its score file cannot be written
        NotThere,     // the folder does not exist (a lab folder is never created)
        NotAnswering, // no answer in time: a share that hangs or is very slow
    };
    ScorePlace::Kind kind = ScorePlace::Kind::Program;
    QString folder;
    State state = State::NotThere;
    bool takesGames() const { return state == State::Writable || state == State::WouldCreate; }
};

// ---- Work on one folder, run by a worker (a short-lived process, see score_worker.h) so that a
// share that hangs can never hold the game: the game waits for the worker's answers with a
// deadline, then goes on without it.

// One game kept in a later place while the lab's file could not take it, until it is carried
// there. The id tells whether the lab's file already holds it (see the ledger below).
struct KeptGame {
    QByteArray id; // 32 hex digits
    QString name;  // as recorded
    qint64 score = 0;
    QString classText;
    bool operator==(const KeptGame& other) const = default;
};

// What a worker does in one folder, in this order: note the game (score file, then log; in the
// lab also its id in the ledger, and every kept game not there yet, all under the score file's
// lock), note the game in the folder's journal of kept games, then read the score file back.
struct FolderJob {
    QString folder;
    bool mayCreate = false; // the folder is created when missing
    QByteArray gameId;      // the game's id; empty when there is no game to note
    QByteArray scoreRecord;
    QByteArray logRecord;
    bool lab = false;            // the lab folder: ledger and kept games
    std::vector<KeptGame> carry; // lab: kept games held elsewhere, to carry here
    QStringList journalFolders;  // lab: folders whose journals of kept games are read as well
    KeptGame keep;               // a later place: the game, for this folder's journal
    bool read = false;           // read the score file back
    bool probe = false;          // say how the folder stands, first (see PlaceProbe)
    int lockWaitMs = 3000;
};

// The worker's answers, one per step, in order.
struct FolderAnswer {
    enum class Kind : qint32 { Noted, NotNoted, ReadPart, Read, Unreadable, Probed };
    qint32 state = 0; // Probed: a PlaceProbe::State
    Kind kind = Kind::Unreadable;
    QByteArray bytes;              // ReadPart: the next piece of the score file; Read ends it
    std::vector<KeptGame> pending; // lab, Noted/Read: kept games the lab's file does not hold
    QList<QByteArray> home;        // lab, Noted: ids of kept games the lab's file now holds
};

// Runs the job in this process, handing each answer to `answer` as soon as it is known.
// `write` replaces the write step of the appends (tests inject short writes).
using AnswerSink = std::function<void(const FolderAnswer&)>;
void runFolderJob(const FolderJob& job, const AnswerSink& answer,
                  const std::function<qint64(int, const char*, qint64)>& write = {});

// The journal of kept games of a folder or held file: "fare-bekleyen.txt", UTF-8, CR LF; a line
// "K", id, score, name, class (tab-separated) for a kept game, "T", id once it is home.
QByteArray keptLine(const KeptGame& game);
QByteArray homeLine(const QByteArray& id);
std::vector<KeptGame> pendingKeptGames(const QByteArray& journal);

// The score files of one run: places tried in order of precedence, the first one that takes the
// record keeps the game. Every folder is worked on by a worker, waited for with a deadline; the
// files held open at start-up are worked on in this process. Both calls below block for at most
// a few seconds, whatever a share does: call them off the window's thread.
class ScoreFiles {
public:
    static const QString kScoreFileName; // "fare.bmp"
    static const QString kScoreLogName;  // "fare1.bmp"
    static const QString kJournalName;   // "fare-bekleyen.txt": kept games, see keptLine()
    static const QString kLedgerName;    // "fare-kimlik.txt": the lab's ids, one a line

    // How long the lab folder has to note a game (its lock wait included) before the game goes
    // on to the next place; how long all places together may take at a game's end (the list read
    // after it included: the best list opens within 3 s); how long `--list` waits for a folder.
    static constexpr int kLabAnswerMs = 1500;
    static constexpr int kGameEndMs = 2500;
    // A place still to be read for the list after the game's end gets at least this (ms).
    static constexpr int kLastReadMs = 200;
    static constexpr int kListWaitMs = 3000;

    enum class Outcome {
        Saved,             // in the first place
        SavedInFallback,   // in a later shared place (the lab folder could not take it)
        SavedInUserFolder, // only in this account's data folder, a shared place came first
        NotSaved,          // nowhere
    };

    // The program folder, then the user folder (empty: QStandardPaths::AppDataLocation).
    explicit ScoreFiles(const QString& programFolder, const QString& userFolder = QString());
    // The places in order of precedence; a folder named twice is used once.
    explicit ScoreFiles(std::vector<ScorePlace> places);
    // The game's places: the lab folder, the per-PC files, the program folder, the user folder.
    static ScoreFiles forProgram(const ScoreSetup& setup, const QString& programFolder,
                                 const QString& userFolder = QString());

    // Appends the game to the score file, then to the score log, each with one write under the
    // file lock; a record always starts on a line of its own, and an append that fails leaves
    // the file exactly as it was. A game that the lab folder did not take in time is kept in the
    // next place and noted in its journal; the lab folder takes it with a later game.
    Outcome record_game(const QString& name, qint64 score, const QString& classText);

    // The list to show: the records of the first place whose score file can be read, and, when
    // the game went to another place, that place's records too (merged; the caller ranks them).
    // When the first place is the lab folder, the games kept away from it are merged instead,
    // each once, however late a write to the lab folder completed.
    ScoreList read_score_file() const;

    // Whether the lab folder gave no answer in time (it hangs or is very slow).
    bool labDidNotAnswer() const { return labSilent_; }

    // Where the game went; before any write, the first place whose score file can be read, or
    // the first place.
    QString folder() const;
    const std::vector<ScorePlace>& places() const { return places_; }

    // Each place in order, as it stands now: the score file is opened for appending and closed
    // again, nothing is written or created. Every probe of the folders goes through here.
    std::vector<PlaceProbe> probe() const;

    // The system setting these places were made from (empty unless made by forProgram).
    const LabSetting& setting() const { return setting_; }

    // How long an append or a read waits for the other holders of the file lock (3 s).
    void setLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }
    // How long a read of the lab folder waits for it (kListWaitMs).
    void setLabReadWait(std::chrono::milliseconds wait) { labReadWait_ = wait; }

    // The write step of an append: bytes written, or -1 on an error. Tests inject short writes.
    using WriteFunction = std::function<qint64(int fd, const char* data, qint64 size)>;
    void setWriteFunction(WriteFunction write) { write_ = std::move(write); }

    // How a folder's job is started: a worker process (the program's own, see score_worker.h)
    // or, where there is none, a thread. Tests start jobs that hang on demand.
    class Answers {
    public:
        virtual ~Answers() = default;
        // The next answer, or nothing when none came before the deadline.
        virtual std::optional<FolderAnswer> next(const QDeadlineTimer& deadline) = 0;
    };
    using JobStarter = std::function<std::unique_ptr<Answers>(const FolderJob&)>;
    void setJobStarter(JobStarter start) { start_ = std::move(start); }

private:
    struct Seen {
        std::optional<ScoreList> list; // the score file's records, when it could be read
        std::vector<KeptGame> pending; // lab: kept games it does not hold
    };
    std::optional<std::size_t> labIndex() const;
    QStringList journalFolders() const;
    std::unique_ptr<Answers> start(const FolderJob& job) const;
    bool noteHeld(const ScorePlace& place, const QByteArray& scoreRecord,
                  const QByteArray& logRecord, const KeptGame* keep) const;
    std::optional<Seen> readPlace(std::size_t index) const;
    std::vector<KeptGame> heldKeptGames() const;
    static std::optional<Seen> collectRead(Answers& answers, const QDeadlineTimer& deadline);
    std::optional<std::size_t> firstReadable() const;

    std::vector<ScorePlace> places_;
    LabSetting setting_;
    std::optional<std::size_t> written_; // the place that took the game
    std::optional<KeptGame> recorded_;   // the game, once a place took it
    std::optional<KeptGame> kept_;       // the game, when it was kept away from the lab folder
    mutable std::vector<std::optional<Seen>> seen_; // per place, what a job read
    mutable bool labSilent_ = false;
    std::optional<QDeadlineTimer> readBy_; // set by record_game: when the list must be read by
    std::chrono::milliseconds lockWait_{3000};
    std::chrono::milliseconds labReadWait_{kListWaitMs};
    WriteFunction write_;
    JobStarter start_;
    QString worker_; // the worker program when this was made (see score_worker.h)
};

} // namespace tik
