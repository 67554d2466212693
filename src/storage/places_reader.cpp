// Reading the places back: the best list's list and the games' history by the merge rule of
// the plan (place_plan.h), each place read by its worker, and the teacher's probe of the places.
#include "storage/score_places.h"

#include <QElapsedTimer>

#include <algorithm>

namespace tik {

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
    job.lab = place.gathersKeptGames;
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
    const bool lab = place.gathersKeptGames;
    if (lab && labSilent_) {
        return nullptr;
    }
    Seen seen;
    if (place.held != nullptr) {
        ScoreFileParser parser;
        const bool read =
            readPieces(place.held->scoreFile(), [&](QByteArrayView piece) { parser.feed(piece); });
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
    if (places_[*first].gathersKeptGames) {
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
    const bool lab = place.gathersKeptGames;
    if (lab && labSilent_) {
        return HistoryRead::Nothing;
    }
    bool given = false;
    if (place.held != nullptr) {
        // The held history was opened with the score file; one that could not be is empty.
        if (place.held->history() < 0) {
            return HistoryRead::Whole;
        }
        if (readPieces(place.held->history(), [&](QByteArrayView piece) {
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
            // After a game, the list must be shown in time; before one, a place that keeps
            // answering is waited for, each answer as long as the first.
            due = readBy_.has_value()
                      ? QDeadlineTimer(std::max<qint64>(due.remainingTime(), 0) + spent.elapsed())
                      : readDeadline(lab);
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

ScoreFiles::HistoryReading ScoreFiles::readHistory(const HistoryFilter& filter,
                                                   const HistoryParser::Take& take,
                                                   HistoryParser::Lines lines) const {
    HistoryReading reading;
    HistoryParser parser(take, filter, lines);
    const auto feed = [&](QByteArrayView piece) { parser.feed(piece); };
    const auto readOf = [&](std::size_t index, std::vector<KeptGame>& pending) {
        const HistoryRead read = readHistoryOf(index, feed, pending);
        if (read == HistoryRead::Cut && !reading.cut) {
            reading.cut = true;
            reading.cutFolder = places_[index].folder;
        }
        return read;
    };
    std::optional<std::size_t> first;
    std::vector<KeptGame> pending;
    for (std::size_t i = 0; i < places_.size() && !first.has_value(); ++i) {
        if (readOf(i, pending) != HistoryRead::Nothing) {
            first = i;
        }
    }
    // The game just recorded, when the history of the place that took it cannot be read.
    const QByteArray game = recorded_.has_value() ? recorded_->history : QByteArray();
    // A line end between the parts: a line cut short at the end of one is never joined to the
    // next.
    if (!first.has_value()) {
        parser.feed(game);
    } else if (places_[*first].gathersKeptGames) {
        // Games kept away from the lab's file, each once: the ledger said which it lacks.
        if (kept_.has_value() && written_ != first) {
            addKeptGames(pending, {*kept_});
        }
        parser.feed("\r\n");
        parser.feed(keptGameHistory(pending));
    } else if (written_.has_value() && written_ != first) {
        parser.feed("\r\n");
        std::vector<KeptGame> none;
        if (readOf(*written_, none) == HistoryRead::Nothing) {
            parser.feed(game);
        }
    }
    parser.finish();
    reading.damaged = parser.damaged();
    return reading;
}

std::vector<HistoryRecord> ScoreFiles::readHistory(const HistoryFilter& filter) const {
    std::vector<HistoryRecord> records;
    readHistory(filter, [&](const HistoryRecord& record, const HistoryLine&) {
        records.push_back(record);
    });
    return records;
}

ScoreList ScoreFiles::classGames(const QString& classText, HistoryReading* reading) const {
    HistoryFilter filter;
    filter.classText = classText;
    ScoreList list;
    const HistoryReading read =
        readHistory(filter, [&](const HistoryRecord& record, const HistoryLine&) {
            list.push_back(ScoreRecord{recordableName(record.name), record.total});
        });
    if (reading != nullptr) {
        *reading = read;
    }
    return list;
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
            job.mayCreate = place.mayCreate;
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
