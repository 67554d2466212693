// Score files: "fare.bmp" (name, score) and "fare1.bmp" (name, score, class), Windows-1254, CR LF.
#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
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

private:
    OpenScoreFiles(QString folder, int scoreFile, int scoreLog)
        : folder_(std::move(folder)), scoreFile_(scoreFile), scoreLog_(scoreLog) {}
    QString folder_;
    int scoreFile_ = -1;
    int scoreLog_ = -1;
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
        Writable,    // the score file opens for appending
        WouldCreate, // no score file yet; the first game creates it
        NotWritable, // the folder or its score file cannot be written
        NotThere,    // the folder does not exist (a lab folder is never created)
    };
    ScorePlace::Kind kind = ScorePlace::Kind::Program;
    QString folder;
    State state = State::NotThere;
    bool takesGames() const { return state == State::Writable || state == State::WouldCreate; }
};

// The score files of one run: places tried in order of precedence, the first one that takes the
// record keeps the game.
class ScoreFiles {
public:
    static const QString kScoreFileName; // "fare.bmp"
    static const QString kScoreLogName;  // "fare1.bmp"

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
    // the file exactly as it was.
    Outcome record_game(const QString& name, qint64 score, const QString& classText);

    // The list to show: the records of the first place whose score file can be read, and, when
    // the game went to another place, that place's records too (merged; the caller ranks them).
    std::vector<ScoreRecord> read_score_file() const;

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

    // The write step of an append: bytes written, or -1 on an error. Tests inject short writes.
    using WriteFunction = std::function<qint64(int fd, const char* data, qint64 size)>;
    void setWriteFunction(WriteFunction write) { write_ = std::move(write); }

private:
    bool appendTo(const ScorePlace& place, const QByteArray& scoreRecord,
                  const QByteArray& logRecord) const;
    std::optional<std::vector<ScoreRecord>> readPlace(const ScorePlace& place) const;
    std::optional<std::size_t> firstReadable() const;

    std::vector<ScorePlace> places_;
    LabSetting setting_;
    std::optional<std::size_t> written_; // the place that took the game
    std::chrono::milliseconds lockWait_{3000};
    WriteFunction write_;
};

} // namespace tik
