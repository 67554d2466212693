// The place policy: the places of a run in order of precedence, the game noted in the first that
// takes it (kept games carried to the lab), and the list read back from where it went.
#include "results/score_places.h"

#include "results/score_worker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>

namespace tik {

namespace {

QString canonicalFolder(const QString& folder) {
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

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

ScoreFiles::ScoreFiles(const QString& programFolder, const QString& userFolder)
    : ScoreFiles(std::vector<ScorePlace>{
          {ScorePlace::Kind::Program, programFolder, nullptr},
          {ScorePlace::Kind::User,
           userFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                : userFolder,
           nullptr}}) {}

ScoreFiles::ScoreFiles(std::vector<ScorePlace> places) : worker_(workerProgram()) {
    for (ScorePlace& place : places) {
        if (place.folder.isEmpty() && place.held == nullptr) {
            continue;
        }
        const auto same = std::find_if(places_.begin(), places_.end(), [&](const ScorePlace& p) {
            return canonicalFolder(p.folder) == canonicalFolder(place.folder);
        });
        if (same == places_.end()) {
            places_.push_back(std::move(place));
            continue;
        }
        if (same->held == nullptr && place.held != nullptr) {
            same->held = std::move(place.held); // the files held open are those very files
        }
        if (place.kind == ScorePlace::Kind::User) {
            same->kind = ScorePlace::Kind::User; // this account's folder, whatever else it is
        }
    }
    seen_.resize(places_.size());
}

ScoreFiles ScoreFiles::forProgram(const ScoreSetup& setup, const QString& programFolder,
                                  const QString& userFolder) {
    std::vector<ScorePlace> places;
    if (!setup.labFolder.isEmpty()) {
        places.push_back({ScorePlace::Kind::Lab, setup.labFolder, nullptr});
    }
    if (setup.perPc != nullptr) {
        places.push_back({ScorePlace::Kind::PerPc, setup.perPc->folder(), setup.perPc});
    }
    if (!setup.installed) {
        places.push_back({ScorePlace::Kind::Program, programFolder, nullptr});
    }
    places.push_back({ScorePlace::Kind::User,
                      userFolder.isEmpty()
                          ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                          : userFolder,
                      nullptr});
    ScoreFiles files(std::move(places));
    files.setting_ = setup.setting;
    files.classes_ = setup.classes;
    return files;
}

std::optional<std::size_t> ScoreFiles::labIndex() const {
    if (!places_.empty() && places_.front().kind == ScorePlace::Kind::Lab) {
        return 0;
    }
    return std::nullopt;
}

// The folders that may keep games away from the lab folder: every later one but the held files.
QStringList ScoreFiles::journalFolders() const {
    QStringList folders;
    for (const ScorePlace& place : places_) {
        if (place.kind != ScorePlace::Kind::Lab && place.held == nullptr) {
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
    if (!appendRecord(place.held->scoreFile(), scoreRecord, lockWait_, write_)) {
        return false;
    }
    if (place.held->scoreLog() >= 0) {
        appendRecord(place.held->scoreLog(), logRecord, lockWait_, write_);
    }
    if (place.held->history() >= 0) {
        appendHistory(place.held->history(), historyRecord, lockWait_, write_);
    }
    if (keep != nullptr && place.held->journal() >= 0) {
        appendRecord(place.held->journal(), keptLine(*keep), lockWait_, write_);
    }
    return true;
}

ScoreFiles::Outcome ScoreFiles::recordGame(const QString& name, qint64 score,
                                           const QString& classText,
                                           const std::optional<HistoryRecord>& history) {
    const QByteArray scoreRecord = scoreFileRecord(name, score);
    const QByteArray logRecord = scoreLogRecord(name, score, classText);
    if (scoreRecord.isEmpty()) {
        return Outcome::NotSaved; // no name or a negative score: nothing that could be read back
    }
    const QByteArray historyRecord = history.has_value() ? historyLine(*history) : QByteArray();
    const KeptGame game{newGameId(), recordableName(name), score, classText, historyRecord};
    const QDeadlineTimer end(kGameEndMs);
    // The list read after the game is read within the same time.
    readBy_ = end;
    const std::optional<std::size_t> lab = labIndex();
    // Kept games held open in this process travel with the job; the folders' journals are read
    // by the job itself.
    const std::vector<KeptGame> heldKept = lab ? heldKeptGames() : std::vector<KeptGame>();
    for (std::size_t i = 0; i < places_.size(); ++i) {
        const ScorePlace& place = places_[i];
        const bool keeping = lab.has_value() && i > *lab;
        if (place.held != nullptr) {
            if (!noteHeld(place, scoreRecord, logRecord, historyRecord,
                          keeping ? &game : nullptr)) {
                continue;
            }
        } else {
            FolderJob job;
            job.folder = place.folder;
            job.mayCreate =
                place.kind == ScorePlace::Kind::Program || place.kind == ScorePlace::Kind::User;
            job.gameId = game.id;
            job.scoreRecord = scoreRecord;
            job.logRecord = logRecord;
            job.historyRecord = historyRecord;
            job.lab = place.kind == ScorePlace::Kind::Lab;
            if (job.lab) {
                job.carry = heldKept;
                job.journalFolders = journalFolders();
            }
            if (keeping) {
                job.keep = game;
            }
            job.read = true;
            job.lockWaitMs = int(std::min<qint64>(lockWait_.count(),
                                                  job.lab ? kLabAnswerMs * 2 / 3 : kGameEndMs / 2));
            // Every place gets a moment, however long the ones before it took; the lab's write has
            // the lab's time, a later place's the game's end.
            const QDeadlineTimer due =
                job.lab ? QDeadlineTimer(kLabAnswerMs) : atLeast(end, kLastReadMs);
            const std::unique_ptr<Answers> answers = start(job);
            FolderAnswer noted;
            const Noting noting =
                awaitNote(*answers, due, atLeast(job.lab ? due : end, kLastReadMs), noted);
            if (noting == Noting::Unconfirmed && !job.lab) {
                // Asking another place could write the game twice. (A lab that writes late is
                // safe: its ledger then holds the game, and the game kept in the next place
                // is neither carried nor listed a second time.)
                return Outcome::NotConfirmed;
            }
            if (noting == Noting::Silent || noting == Noting::Unconfirmed) {
                if (job.lab) {
                    labSilent_ = true;
                }
                continue;
            }
            const bool took = noting == Noting::Noted;
            if (took && job.lab) {
                // The kept games this process holds open that are now home.
                QByteArray homeLines;
                for (const KeptGame& kept : heldKept) {
                    if (noted.home.contains(kept.id)) {
                        homeLines += homeLine(kept.id);
                    }
                }
                for (const ScorePlace& held : places_) {
                    if (held.held != nullptr && held.held->journal() >= 0 && !homeLines.isEmpty()) {
                        appendRecord(held.held->journal(), homeLines, lockWait_, write_);
                    }
                }
            }
            // The list as the job read it right after; a place that did not take the game is
            // given no more time than it had.
            seen_[i] = collectRead(*answers, took ? atLeast(end, kLastReadMs) : due);
            if (job.lab && !seen_[i].has_value()) {
                labSilent_ = true; // it took the game, but its list did not come in time
            }
            if (!took) {
                continue;
            }
        }
        written_ = i;
        recorded_ = game;
        if (keeping) {
            kept_ = game;
        }
        if (i == 0) {
            return Outcome::Saved;
        }
        return place.kind == ScorePlace::Kind::User ? Outcome::SavedInUserFolder
                                                    : Outcome::SavedInFallback;
    }
    return Outcome::NotSaved;
}

std::vector<KeptGame> ScoreFiles::heldKeptGames() const {
    std::vector<KeptGame> kept;
    for (const ScorePlace& place : places_) {
        if (place.held != nullptr && place.held->journal() >= 0) {
            if (const auto journal = readWhole(place.held->journal(), lockWait_)) {
                addKeptGames(kept, pendingKeptGames(*journal));
            }
        }
    }
    return kept;
}

// The score file as a job reads it back, parsed as its pieces come; nothing when the job did not
// finish reading in time.
std::optional<ScoreFiles::Seen> ScoreFiles::collectRead(Answers& answers,
                                                        const QDeadlineTimer& deadline) {
    ScoreFileParser parser;
    for (;;) {
        std::optional<FolderAnswer> answer = answers.next(deadline);
        if (!answer.has_value()) {
            return std::nullopt;
        }
        switch (answer->kind) {
        case FolderAnswer::Kind::ReadPart:
            parser.feed(answer->bytes);
            continue;
        case FolderAnswer::Kind::Read: {
            parser.finish();
            Seen seen;
            seen.list = parser.takeRecords();
            seen.pending = std::move(answer->pending);
            return seen;
        }
        case FolderAnswer::Kind::Unreadable:
            return Seen{};
        case FolderAnswer::Kind::Noted:
        case FolderAnswer::Kind::NotNoted:
        case FolderAnswer::Kind::Probed:
        case FolderAnswer::Kind::Ready:
            continue;
        }
    }
}

// The job that reads a folder's score file back; the lab's carries the kept games to take home.
FolderJob ScoreFiles::readJob(const ScorePlace& place) const {
    FolderJob job;
    job.folder = place.folder;
    job.read = true;
    job.lab = place.kind == ScorePlace::Kind::Lab;
    if (job.lab) {
        job.carry = heldKeptGames();
        job.journalFolders = journalFolders();
    }
    job.lockWaitMs = int(lockWait_.count());
    return job;
}

// How long a read may take: after a game, whatever time is left of the game's end, and a little
// for a local folder; without one, the list's wait.
QDeadlineTimer ScoreFiles::readDeadline(bool lab) const {
    return readBy_.has_value()
               ? QDeadlineTimer(std::max<qint64>(readBy_->remainingTime(), kLastReadMs))
               : QDeadlineTimer(lab ? labReadWait_.count() : kListWaitMs);
}

// What the place's score file gave, kept until the list is taken (see readScoreFile); null when
// it gave nothing in time.
const ScoreFiles::Seen* ScoreFiles::readPlace(std::size_t index) const {
    if (seen_[index].has_value()) {
        return &*seen_[index];
    }
    const ScorePlace& place = places_[index];
    const bool lab = place.kind == ScorePlace::Kind::Lab;
    if (lab && labSilent_) {
        return nullptr;
    }
    Seen seen;
    if (place.held != nullptr) {
        ScoreFileParser parser;
        const bool read = readPieces(place.held->scoreFile(), lockWait_,
                                     [&](QByteArrayView piece) { parser.feed(piece); });
        parser.finish();
        if (read) {
            seen.list = parser.takeRecords();
        }
    } else {
        const QDeadlineTimer due = readDeadline(lab);
        const std::unique_ptr<Answers> answers = start(readJob(place));
        std::optional<Seen> read = collectRead(*answers, due);
        if (!read.has_value()) {
            labSilent_ = labSilent_ || lab;
            return nullptr;
        }
        seen = std::move(*read);
    }
    seen_[index] = std::move(seen);
    return &*seen_[index];
}

std::optional<std::size_t> ScoreFiles::firstReadable() const {
    for (std::size_t i = 0; i < places_.size(); ++i) {
        const Seen* seen = readPlace(i);
        if (seen != nullptr && seen->list.has_value()) {
            return i;
        }
    }
    return std::nullopt;
}

ScoreList ScoreFiles::readScoreFile() const {
    const std::optional<std::size_t> first = firstReadable();
    // The game just recorded, when the list of the place that took it cannot be shown in time.
    const auto withGame = [this](ScoreList records) {
        if (recorded_.has_value()) {
            records.push_back(ScoreRecord{recorded_->name, recorded_->score});
        }
        return records;
    };
    if (!first.has_value()) {
        return withGame({});
    }
    // The list is taken, not copied: a list may be tens of megabytes. A later call reads again.
    Seen shown = std::move(*seen_[*first]);
    seen_[*first].reset();
    ScoreList records = std::move(*shown.list);
    if (places_[*first].kind == ScorePlace::Kind::Lab) {
        // Games kept away from the lab's file, each once: the ledger said which it lacks.
        std::vector<KeptGame> kept = shown.pending;
        if (kept_.has_value() && written_ != first) {
            addKeptGames(kept, {*kept_});
        }
        for (const KeptGame& game : kept) {
            records.push_back(ScoreRecord{recordableName(game.name), game.score});
        }
        return records;
    }
    if (written_.has_value() && written_ != first) {
        if (const Seen* own = readPlace(*written_); own != nullptr && own->list.has_value()) {
            records.append(*own->list);
        } else {
            return withGame(std::move(records));
        }
    }
    return records;
}

// A place's history as its job reads it, a piece at a time to `take`; from the lab, the kept
// games it lacks in `pending`. The place's deadline is for its answers: the time spent on a
// piece is given back.
ScoreFiles::HistoryRead ScoreFiles::readHistoryOf(std::size_t index,
                                                  const std::function<void(QByteArrayView)>& take,
                                                  std::vector<KeptGame>& pending) const {
    const ScorePlace& place = places_[index];
    const bool lab = place.kind == ScorePlace::Kind::Lab;
    if (lab && labSilent_) {
        return HistoryRead::Nothing;
    }
    bool given = false;
    if (place.held != nullptr) {
        // The held history was opened with the score file; one that could not be is empty.
        if (place.held->history() < 0) {
            return HistoryRead::Whole;
        }
        if (readPieces(place.held->history(), lockWait_, [&](QByteArrayView piece) {
                given = true;
                take(piece);
            })) {
            return HistoryRead::Whole;
        }
        return given ? HistoryRead::Cut : HistoryRead::Nothing;
    }
    FolderJob job = readJob(place);
    job.readHistory = true;
    QDeadlineTimer due = readDeadline(lab);
    const std::unique_ptr<Answers> answers = start(job);
    for (;;) {
        std::optional<FolderAnswer> answer = answers->next(due);
        if (!answer.has_value()) {
            labSilent_ = labSilent_ || lab;
            return given ? HistoryRead::Cut : HistoryRead::Nothing;
        }
        switch (answer->kind) {
        case FolderAnswer::Kind::ReadPart: {
            QElapsedTimer spent;
            spent.start();
            given = true;
            take(answer->bytes);
            due = QDeadlineTimer(std::max<qint64>(due.remainingTime(), 0) + spent.elapsed());
            continue;
        }
        case FolderAnswer::Kind::Read:
            pending = std::move(answer->pending);
            return HistoryRead::Whole;
        case FolderAnswer::Kind::Unreadable:
            return given ? HistoryRead::Cut : HistoryRead::Nothing;
        case FolderAnswer::Kind::Noted:
        case FolderAnswer::Kind::NotNoted:
        case FolderAnswer::Kind::Probed:
        case FolderAnswer::Kind::Ready:
            continue;
        }
    }
}

void ScoreFiles::readHistory(const HistoryFilter& filter, const HistoryParser::Take& take,
                             bool checkAsWritten) const {
    HistoryParser parser(take, filter, checkAsWritten);
    const auto feed = [&](QByteArrayView piece) { parser.feed(piece); };
    std::optional<std::size_t> first;
    std::vector<KeptGame> pending;
    for (std::size_t i = 0; i < places_.size() && !first.has_value(); ++i) {
        if (readHistoryOf(i, feed, pending) != HistoryRead::Nothing) {
            first = i;
        }
    }
    // The game just recorded, when the history of the place that took it cannot be read.
    const QByteArray game = recorded_.has_value() ? recorded_->history : QByteArray();
    // A line end between the parts: a line cut short at the end of one is never joined to the
    // next.
    if (!first.has_value()) {
        parser.feed(game);
    } else if (places_[*first].kind == ScorePlace::Kind::Lab) {
        // Games kept away from the lab's file, each once: the ledger said which it lacks.
        if (kept_.has_value() && written_ != first) {
            addKeptGames(pending, {*kept_});
        }
        parser.feed("\r\n");
        parser.feed(keptGameHistory(pending));
    } else if (written_.has_value() && written_ != first) {
        parser.feed("\r\n");
        std::vector<KeptGame> none;
        if (readHistoryOf(*written_, feed, none) == HistoryRead::Nothing) {
            parser.feed(game);
        }
    }
    parser.finish();
}

std::vector<HistoryRecord> ScoreFiles::readHistory(const HistoryFilter& filter) const {
    std::vector<HistoryRecord> records;
    readHistory(filter, [&](const HistoryRecord& record, const HistoryLine&) {
        records.push_back(record);
    });
    return records;
}

// The held files in this process; every folder by a worker, all at once, given together as long
// as `--list` gives a lab folder.
std::vector<PlaceProbe> ScoreFiles::probe() const {
    std::vector<PlaceProbe> probes;
    std::vector<std::unique_ptr<Answers>> answers;
    for (const ScorePlace& place : places_) {
        PlaceProbe probe{place.kind, place.folder, PlaceProbe::State::NotAnswering};
        if (place.held != nullptr) {
            probe.state = place.held->scoreFile() >= 0 ? PlaceProbe::State::Writable
                                                       : PlaceProbe::State::NotWritable;
            answers.push_back(nullptr);
        } else {
            FolderJob job;
            job.folder = place.folder;
            job.mayCreate =
                place.kind == ScorePlace::Kind::Program || place.kind == ScorePlace::Kind::User;
            job.probe = true;
            answers.push_back(start(job));
        }
        probes.push_back(probe);
    }
    const QDeadlineTimer due(kListWaitMs);
    for (std::size_t i = 0; i < probes.size(); ++i) {
        const auto answer = answers[i] ? answers[i]->next(due) : std::nullopt;
        if (answer.has_value() && answer->kind == FolderAnswer::Kind::Probed) {
            probes[i].state = PlaceProbe::State(answer->state);
        }
    }
    return probes;
}

QString ScoreFiles::folder() const {
    if (written_.has_value()) {
        return places_[*written_].folder;
    }
    if (const auto first = firstReadable()) {
        return places_[*first].folder;
    }
    return places_.empty() ? QString() : places_.front().folder;
}

} // namespace tik
