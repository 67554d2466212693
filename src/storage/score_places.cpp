// Noting a game: the places of the plan tried in order, the game noted in the first that takes
// it (kept games carried to the lab), each folder by its worker, the held files in this process.
#include "storage/score_places.h"

#include "storage/score_worker.h"

#include <QStandardPaths>
#include <QUuid>

#include <algorithm>

namespace tik {

namespace {

QByteArray newGameId() {
    return QUuid::createUuid().toByteArray(QUuid::Id128);
}

QDeadlineTimer atLeast(const QDeadlineTimer& deadline, qint64 ms) {
    return QDeadlineTimer(std::max(deadline.remainingTime(), ms));
}

// What a place's worker made of the game.
enum class Noting {
    Noted,       // written (or found there already)
    NotNoted,    // not written: the folder could not take it
    Silent,      // no question in time: told no, or left behind, it writes nothing
    Unconfirmed, // told to write, and no word of it in time: it may still
};

// The worker asks before it writes: the answer is yes while `due` has time left. Once it has
// been told yes, its word comes by `confirmBy` or never. `noted` gets the worker's answer.
Noting awaitNote(JobAnswers& answers, const QDeadlineTimer& due, const QDeadlineTimer& confirmBy,
                 FolderAnswer& noted) {
    for (bool asked = false;;) {
        std::optional<FolderAnswer> answer = answers.next(asked ? confirmBy : due);
        if (!answer.has_value()) {
            return asked ? Noting::Unconfirmed : Noting::Silent;
        }
        switch (answer->kind) {
        case FolderAnswer::Kind::Ready:
            asked = !due.hasExpired();
            answers.agree(asked);
            if (!asked) {
                return Noting::Silent;
            }
            continue;
        case FolderAnswer::Kind::Noted:
            noted = std::move(*answer);
            return Noting::Noted;
        case FolderAnswer::Kind::NotNoted:
            return Noting::NotNoted;
        case FolderAnswer::Kind::ReadPart:
        case FolderAnswer::Kind::Read:
        case FolderAnswer::Kind::Unreadable:
        case FolderAnswer::Kind::Probed:
            continue;
        }
    }
}

} // namespace

ScoreFiles::ScoreFiles(std::vector<ScorePlace> places)
    : places_(std::move(places)), worker_(workerProgram()) {
    seen_.resize(places_.size());
}

ScoreFiles ScoreFiles::forProgram(const ScoreSetup& setup, const QString& programFolder,
                                  const QString& userFolder) {
    ScoreFiles files(planPlaces(
        setup, programFolder,
        userFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                             : userFolder));
    files.setup_ = setup;
    return files;
}

// The folders whose journals may hold games kept away from the lab: the held files are read in
// this process.
QStringList ScoreFiles::journalFolders() const {
    QStringList folders;
    for (const ScorePlace& place : places_) {
        if (place.keptAwayFromLab && place.held == nullptr) {
            folders << place.folder;
        }
    }
    return folders;
}

std::unique_ptr<ScoreFiles::Answers> ScoreFiles::start(const FolderJob& job) const {
    if (start_) {
        return start_(job);
    }
    if (write_ || worker_.isEmpty()) {
        return startWorkerThread(job, write_);
    }
    if (pool_ != nullptr) {
        return pool_->start(job);
    }
    return startWorkerProcess(worker_, job);
}

int ScoreFiles::workerPlaces() const {
    return int(std::count_if(places_.begin(), places_.end(),
                             [](const ScorePlace& place) { return place.held == nullptr; }));
}

// The files held open at start-up: a local folder, worked on in this process.
bool ScoreFiles::noteHeld(const ScorePlace& place, const QByteArray& scoreRecord,
                          const QByteArray& logRecord, const QByteArray& historyRecord,
                          const KeptGame* keep) const {
    const OpenScoreFiles& held = *place.held;
    return noteGame({held.scoreFile(), held.scoreLog(), held.history(), held.journal()},
                    scoreRecord, logRecord, historyRecord,
                    keep != nullptr ? keptLine(*keep) : QByteArray(), lockWait_, write_);
}

ScoreFiles::Outcome ScoreFiles::recordGame(const QString& name, qint64 score,
                                           const QString& classText,
                                           const std::optional<HistoryRecord>& history) {
    const QByteArray scoreRecord = scoreFileRecord(name, score);
    if (scoreRecord.isEmpty()) {
        return Outcome::NotSaved; // no name or a negative score: nothing that could be read back
    }
    const QByteArray historyRecord = history.has_value() ? historyLine(*history) : QByteArray();
    const GameNote note =
        gameNote(KeptGame{newGameId(), recordableName(name), score, classText, historyRecord},
                 scoreRecord, scoreLogRecord(name, score, classText));
    // The list read after the game is read within the same time.
    readBy_ = note.end;
    for (std::size_t i = 0; i < places_.size(); ++i) {
        const PlaceNoting noting = notePlace(i, note);
        if (noting == PlaceNoting::Unconfirmed) {
            return Outcome::NotConfirmed;
        }
        if (noting == PlaceNoting::Took) {
            return tookGame(i, note.game);
        }
    }
    return Outcome::NotSaved;
}

ScoreFiles::GameNote ScoreFiles::gameNote(KeptGame game, QByteArray scoreRecord,
                                          QByteArray logRecord) const {
    GameNote note{std::move(game),
                  std::move(scoreRecord),
                  std::move(logRecord),
                  {},
                  QDeadlineTimer(kGameEndMs)};
    // Kept games held open in this process travel with the lab's job; the folders' journals are
    // read by the job itself.
    if (std::any_of(places_.begin(), places_.end(),
                    [](const ScorePlace& place) { return place.gathersKeptGames; })) {
        note.heldKept = heldKeptGames();
    }
    return note;
}

FolderJob ScoreFiles::noteJob(const ScorePlace& place, const GameNote& note) const {
    FolderJob job;
    job.folder = place.folder;
    job.mayCreate = place.mayCreate;
    job.gameId = note.game.id;
    job.scoreRecord = note.scoreRecord;
    job.logRecord = note.logRecord;
    job.historyRecord = note.game.history;
    job.lab = place.gathersKeptGames;
    if (job.lab) {
        job.carry = note.heldKept;
        job.journalFolders = journalFolders();
    }
    if (place.keptAwayFromLab) {
        job.keep = note.game;
    }
    job.read = true;
    job.lockWaitMs =
        int(std::min<qint64>(lockWait_.count(), job.lab ? kLabAnswerMs * 2 / 3 : kGameEndMs / 2));
    return job;
}

ScoreFiles::PlaceNoting ScoreFiles::notePlace(std::size_t index, const GameNote& note) {
    const ScorePlace& place = places_[index];
    if (place.held != nullptr) {
        return noteHeld(place, note.scoreRecord, note.logRecord, note.game.history,
                        place.keptAwayFromLab ? &note.game : nullptr)
                   ? PlaceNoting::Took
                   : PlaceNoting::Passed;
    }
    const FolderJob job = noteJob(place, note);
    // Every place gets a moment, however long the ones before it took; the lab's write has the
    // lab's time, a later place's the game's end.
    const QDeadlineTimer due =
        job.lab ? QDeadlineTimer(kLabAnswerMs) : atLeast(note.end, kLastReadMs);
    const std::unique_ptr<Answers> answers = start(job);
    FolderAnswer noted;
    const Noting noting =
        awaitNote(*answers, due, atLeast(job.lab ? due : note.end, kLastReadMs), noted);
    if (noting == Noting::Unconfirmed && !job.lab) {
        // Asking another place could write the game twice. (A lab that writes late is safe: its
        // ledger then holds the game, and the game kept in the next place is neither carried
        // nor listed a second time.)
        return PlaceNoting::Unconfirmed;
    }
    if (noting == Noting::Silent || noting == Noting::Unconfirmed) {
        if (job.lab) {
            labSilent_ = true;
        }
        return PlaceNoting::Passed;
    }
    const bool took = noting == Noting::Noted;
    if (took && job.lab) {
        noteHomeInHeldJournals(note.heldKept, noted.home);
    }
    // The list as the job read it right after; a place that did not take the game is given no
    // more time than it had.
    seen_[index] = collectRead(*answers, took ? atLeast(note.end, kLastReadMs) : due);
    if (job.lab && !seen_[index].has_value()) {
        labSilent_ = true; // it took the game, but its list did not come in time
    }
    return took ? PlaceNoting::Took : PlaceNoting::Passed;
}

// The kept games this process holds open that the lab now holds: noted home in the held
// journals.
void ScoreFiles::noteHomeInHeldJournals(const std::vector<KeptGame>& heldKept,
                                        const QList<QByteArray>& home) const {
    QByteArray homeLines;
    for (const KeptGame& kept : heldKept) {
        if (home.contains(kept.id)) {
            homeLines += homeLine(kept.id);
        }
    }
    for (const ScorePlace& held : places_) {
        if (held.held != nullptr && held.held->journal() >= 0 && !homeLines.isEmpty()) {
            appendRecord(held.held->journal(), homeLines, lockWait_, write_);
        }
    }
}

ScoreFiles::Outcome ScoreFiles::tookGame(std::size_t index, const KeptGame& game) {
    const ScorePlace& place = places_[index];
    written_ = index;
    recorded_ = game;
    if (place.keptAwayFromLab) {
        kept_ = game;
    }
    if (index == 0) {
        return Outcome::Saved;
    }
    return place.kind == ScorePlace::Kind::User ? Outcome::SavedInUserFolder
                                                : Outcome::SavedInFallback;
}

std::vector<KeptGame> ScoreFiles::heldKeptGames() const {
    std::vector<KeptGame> kept;
    for (const ScorePlace& place : places_) {
        if (place.held != nullptr && place.held->journal() >= 0) {
            if (const auto journal = readWhole(place.held->journal())) {
                addKeptGames(kept, pendingKeptGames(*journal));
            }
        }
    }
    return kept;
}

} // namespace tik
