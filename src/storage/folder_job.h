// Work on one score folder, as a worker does it (a short-lived process, see score_worker.h), so
// that a share that hangs can never hold the game: the game waits for the worker's answers with
// a deadline, then goes on without it. Also the files of a folder held open from start-up.
#pragma once

#include "storage/file_layer.h"
#include "storage/history_format.h"
#include "storage/lab_ledger.h"
#include "storage/score_format.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tik {

// The files of a score folder.
inline const QString kScoreFileName = QStringLiteral("fare.bmp");
inline const QString kScoreLogName = QStringLiteral("fare1.bmp");
inline const QString kJournalName = QStringLiteral("fare-bekleyen.txt"); // see keptLine()

// The files of one folder (the score file, the log, the journal of kept games, the history),
// opened once and held open: regular files only (never through a symbolic link), created when
// missing. Used where the program may open them only at its start (the games group's folder);
// every later append and read goes through these descriptors.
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
    int history() const { return history_; }   // the games' history; -1 when it could not be

private:
    OpenScoreFiles(QString folder, int scoreFile, int scoreLog, int journal, int history)
        : folder_(std::move(folder)), scoreFile_(scoreFile), scoreLog_(scoreLog), journal_(journal),
          history_(history) {}
    QString folder_;
    int scoreFile_ = -1;
    int scoreLog_ = -1;
    int journal_ = -1;
    int history_ = -1;
};

// Asked once, with the score file's lock held, right before the game is written: whether the
// game still wants it written here. Empty: always.
using WriteConsent = std::function<bool()>;

// One file's part of a game's write: the bytes for it and, once locked, its size before.
struct FilePart {
    int fd = -1;
    QByteArray bytes;
    qint64 before = -1;
};
// Takes each part's exclusive lock (each within `lockWait`); on failure none is left held.
bool lockParts(std::vector<FilePart>& parts, std::chrono::milliseconds lockWait);
void unlockParts(const std::vector<FilePart>& parts);
// Appends every part, their locks held, as one write: each part all or nothing, and should one
// fail, the parts before it are cut back to their sizes, so a game is in all of the files or in
// none. A part without bytes is passed over.
bool appendParts(const std::vector<FilePart>& parts, const WriteFunction& write);

// The files a game is noted in outside the lab: its score file and, where they could be opened,
// the log, the history and the journal of kept games (-1: passed over).
struct GameFiles {
    int score = -1;
    int log = -1;
    int history = -1;
    int journal = -1;
};
// Notes the game in them as one write (see appendParts), all their locks held, with the game's
// consent asked under them; an empty history gets its header first. Empty bytes are passed over.
bool noteGame(const GameFiles& files, const QByteArray& score, const QByteArray& log,
              const QByteArray& history, const QByteArray& journal,
              std::chrono::milliseconds lockWait, const WriteFunction& write,
              const WriteConsent& consent = {});

// How a folder stands right now, for the teacher's check.
enum class PlaceState {
    Writable,     // the score file opens for appending
    WouldCreate,  // no score file yet; the first game creates it
    NotWritable,  // the folder or its score file cannot be written
    NotThere,     // the folder does not exist (a lab folder is never created)
    NotAnswering, // no answer in time: a share that hangs or is very slow
};

// What a worker does in one folder, in this order: note the game (score file, then log, then
// history; in the lab also its id in the ledger, and every kept game not there yet, all under the
// score file's lock), note the game in the folder's journal of kept games, then read the score
// file (or the history) back. The game is written only with the game's consent, asked for with
// the score file's lock held (see WriteConsent); a lab whose ledger holds the game's id already
// holds the game, and gets it no second time.
struct FolderJob {
    QString folder;
    bool mayCreate = false; // the folder is created when missing
    QByteArray gameId;      // the game's id; empty when there is no game to note
    QByteArray scoreRecord;
    QByteArray logRecord;
    QByteArray historyRecord;    // the game's history line; empty: none
    bool lab = false;            // the lab folder: ledger and kept games
    std::vector<KeptGame> carry; // lab: kept games held elsewhere, to carry here
    QStringList journalFolders;  // lab: folders whose journals of kept games are read as well
    KeptGame keep;               // a later place: the game, for this folder's journal
    bool read = false;           // read the score file back
    bool readHistory = false;    // with read: the history instead of the score file
    bool probe = false;          // say how the folder stands, first (see PlaceState)
    int lockWaitMs = 3000;
};

// The worker's answers, one per step, in order.
struct FolderAnswer {
    // Ready: the worker holds the score file's lock and asks whether to write the game
    // (JobAnswers::agree answers it); Noted or NotNoted follows.
    enum class Kind : qint32 { Noted, NotNoted, ReadPart, Read, Unreadable, Probed, Ready };
    qint32 state = 0; // Probed: a PlaceState
    Kind kind = Kind::Unreadable;
    QByteArray bytes;              // ReadPart: the next piece of the file read; Read ends it
    std::vector<KeptGame> pending; // lab, Noted/Read: kept games the lab's file does not hold
    QList<QByteArray> home;        // lab, Noted: ids of kept games the lab's file now holds
};

// The answers of a job started elsewhere: a worker process or, where there is none, a thread.
class JobAnswers {
public:
    virtual ~JobAnswers() = default;
    // The next answer, or nothing when none came before the deadline.
    virtual std::optional<FolderAnswer> next(const QDeadlineTimer& deadline) = 0;
    // The game's answer to Ready: write the game here, or not. A job whose game stopped
    // listening (these answers dropped, the game's process gone) or that waits longer than
    // kConsentWaitMs for it writes nothing.
    virtual void agree(bool write) = 0;
};

// How long a worker holding the score file's lock waits for the game's consent.
inline constexpr int kConsentWaitMs = 2000;

// Runs the job in this process, handing each answer to `answer` as soon as it is known.
// `write` replaces the write step of the appends (tests inject short writes).
using AnswerSink = std::function<void(const FolderAnswer&)>;
void runFolderJob(const FolderJob& job, const AnswerSink& answer, const WriteFunction& write = {},
                  const WriteConsent& consent = {});

} // namespace tik
