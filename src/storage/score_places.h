// The score files of one run: a game noted in the places of the plan (place_plan.h), in order,
// and the lists read back from them. Every folder is worked on by a worker (folder_job.h,
// score_worker.h).
#pragma once

#include "storage/folder_job.h"
#include "storage/place_plan.h"
#include "storage/score_format.h"
#include "storage/score_worker.h"

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tik {

// How a place stands right now, for the teacher's check.
struct PlaceProbe {
    using State = PlaceState;
    ScorePlace::Kind kind = ScorePlace::Kind::Program;
    QString folder;
    State state = State::NotThere;
    bool takesGames() const { return state == State::Writable || state == State::WouldCreate; }
};

// The score files of one run: places tried in order of precedence, the first one that takes the
// record keeps the game. Every folder is worked on by a worker, waited for with a deadline; the
// files held open at start-up are worked on in this process. Both calls below block for at most
// a few seconds, whatever a share does: call them off the window's thread.
class ScoreFiles {
public:
    static inline const QString& kScoreFileName = tik::kScoreFileName; // "fare.bmp"
    static inline const QString& kScoreLogName = tik::kScoreLogName;   // "fare1.bmp"
    static inline const QString& kJournalName = tik::kJournalName;     // "fare-bekleyen.txt"
    static inline const QString& kLedgerName = tik::kLedgerName;       // "fare-kimlik.txt"
    static inline const QString& kHistoryName = tik::kHistoryName;     // "oyunlar.csv"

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
        // A place was told to write the game and did not say in time that it had: it may still.
        // No other place is asked, so the game is never written twice.
        NotConfirmed,
    };

    // These places, exactly as given, in order of precedence (see planPlaces()).
    explicit ScoreFiles(std::vector<ScorePlace> places);
    // The places of planPlaces() for this setup and these folders (the user folder empty:
    // QStandardPaths::AppDataLocation), with the setting they were made from.
    static ScoreFiles forProgram(const ScoreSetup& setup, const QString& programFolder,
                                 const QString& userFolder = QString());

    // Appends the game to the score file, then to the score log, then (when given) its line to
    // the games' history, each with one write under the file lock; a record always starts on a
    // line of its own, and an append that fails leaves the file exactly as it was. A game that
    // the lab folder did not take in time is kept in the next place and noted in its journal
    // (its history line too); the lab folder takes it with a later game. A place's worker writes
    // only with this call's consent, given while the place still has time and no other place
    // holds the game: a worker left behind never writes.
    Outcome recordGame(const QString& name, qint64 score, const QString& classText,
                       const std::optional<HistoryRecord>& history = std::nullopt);

    // The list to show: the records of the first place whose score file can be read, and, when
    // the game went to another place, that place's records too (merged; the caller ranks them).
    // When the first place is the lab folder, the games kept away from it are merged instead,
    // each once, however late a write to the lab folder completed.
    ScoreList readScoreFile() const;

    // How a read of the games' history went.
    struct HistoryReading {
        // A place stopped part way through its history (it stopped answering, or its file could
        // not be read on): what was taken is not the whole history. That place's folder.
        bool cut = false;
        QString cutFolder;
        // Lines that are no whole record, skipped (HistoryParser::damaged()).
        qint64 damaged = 0;
    };
    // The games' history by the same rules, read a piece at a time and never held whole: the
    // history of the first place that has one (a place with a score file but no history has an
    // empty one; a history stands without a score file beside it), and when the game went to
    // another place, that place's history too; from the lab folder, the games kept away from it,
    // each once. Damaged lines are skipped and counted. Each record that matches `filter` goes
    // to `take` as it is read, in file order (see HistoryParser; `lines` as there). A place that
    // gives nothing in time is passed over; one that stops part way is a cut read. Before a game
    // (the teacher's commands) the wait is for each of a place's answers, so a slow share that
    // keeps answering is read to its end; after one, for the whole read, less the time `take`
    // spends.
    HistoryReading readHistory(const HistoryFilter& filter, const HistoryParser::Take& take,
                               HistoryParser::Lines lines = HistoryParser::Lines::Ignored) const;
    // The same, gathered.
    std::vector<HistoryRecord> readHistory(const HistoryFilter& filter = {}) const;
    // A class's games from the history, named and scored as the best list ranks them (the
    // caller ranks them): the best list of a class, and `--list --class` (which wants to know
    // how the read went: `reading`).
    ScoreList classGames(const QString& classText, HistoryReading* reading = nullptr) const;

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
    const LabSetting& setting() const { return setup_.setting; }

    // How long an append or a read waits for the other holders of the file lock (3 s).
    void setLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }
    // How long a read of the lab folder waits for it (kListWaitMs).
    void setLabReadWait(std::chrono::milliseconds wait) { labReadWait_ = wait; }

    // The write step of an append: bytes written, or -1 on an error. Tests inject short writes.
    using WriteFunction = tik::WriteFunction;
    void setWriteFunction(WriteFunction write) { write_ = std::move(write); }

    // How a folder's job is started: a worker process (the program's own, see score_worker.h)
    // or, where there is none, a thread. Tests start jobs that hang on demand.
    using Answers = JobAnswers;
    using JobStarter = std::function<std::unique_ptr<Answers>(const FolderJob&)>;
    void setJobStarter(JobStarter start) { start_ = std::move(start); }
    // Workers started ahead of the game's end (see WorkerPool); without it, each job starts its
    // own.
    void setWorkerPool(std::shared_ptr<WorkerPool> pool) { pool_ = std::move(pool); }
    // How many workers a game's end starts: one per folder that is not held open.
    int workerPlaces() const;

private:
    struct Seen {
        std::optional<ScoreList> list; // the score file's records, when it could be read
        std::vector<KeptGame> pending; // lab: kept games it does not hold
    };
    // A game as recordGame() writes it to each place in turn.
    struct GameNote {
        KeptGame game; // its id, name, Score, class and history line
        QByteArray scoreRecord;
        QByteArray logRecord;
        std::vector<KeptGame> heldKept; // kept games held open in this process, for the lab
        QDeadlineTimer end;             // the game's end: when every place has had its time
    };
    // What one place did with the game: took it, was passed over, or may still write it.
    enum class PlaceNoting { Took, Passed, Unconfirmed };
    GameNote gameNote(KeptGame game, QByteArray scoreRecord, QByteArray logRecord) const;
    FolderJob noteJob(const ScorePlace& place, const GameNote& note) const;
    // The held files in this process, any other folder by its worker's job.
    PlaceNoting notePlace(std::size_t index, const GameNote& note);
    void noteHomeInHeldJournals(const std::vector<KeptGame>& heldKept,
                                const QList<QByteArray>& home) const;
    Outcome tookGame(std::size_t index, const KeptGame& game);
    QStringList journalFolders() const;
    std::unique_ptr<Answers> start(const FolderJob& job) const;
    bool noteHeld(const ScorePlace& place, const QByteArray& scoreRecord,
                  const QByteArray& logRecord, const QByteArray& historyRecord,
                  const KeptGame* keep) const;
    FolderJob readJob(const ScorePlace& place) const;
    QDeadlineTimer readDeadline(bool lab) const;
    // How a place's history read went: nothing came (the place is passed over), it was read
    // whole, or it stopped midway after some of it came.
    enum class HistoryRead { Nothing, Whole, Cut };
    HistoryRead readHistoryOf(std::size_t index, const std::function<void(QByteArrayView)>& take,
                              std::vector<KeptGame>& pending) const;
    const Seen* readPlace(std::size_t index) const;
    std::vector<KeptGame> heldKeptGames() const;
    static std::optional<Seen> collectRead(Answers& answers, const QDeadlineTimer& deadline);
    std::optional<std::size_t> firstReadable() const;

    std::vector<ScorePlace> places_;
    ScoreSetup setup_; // what the places were made from, for the reports (its files unused)
    std::optional<std::size_t> written_; // the place that took the game
    std::optional<KeptGame> recorded_;   // the game, once a place took it
    std::optional<KeptGame> kept_;       // the game, when it was kept away from the lab folder
    mutable std::vector<std::optional<Seen>> seen_; // per place, what a job read
    mutable bool labSilent_ = false;
    std::optional<QDeadlineTimer> readBy_; // set by recordGame: when the list must be read by
    std::chrono::milliseconds lockWait_{3000};
    std::chrono::milliseconds labReadWait_{kListWaitMs};
    WriteFunction write_;
    JobStarter start_;
    std::shared_ptr<WorkerPool> pool_;
    QString worker_; // the worker program when this was made (see score_worker.h)
};

} // namespace tik
