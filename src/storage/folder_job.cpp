// The job on one score folder (note a game, carry kept games to the lab, probe, read back) and the
// files held open from start-up.
#include "storage/folder_job.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace tik {

std::shared_ptr<const OpenScoreFiles> OpenScoreFiles::open(const QString& folder) {
    const int scoreFile = openRegularFile(folder, kScoreFileName, OpenFor::Appending);
    if (scoreFile < 0) {
        return nullptr;
    }
    const int scoreLog = openRegularFile(folder, kScoreLogName, OpenFor::Appending);
    const int journal = openRegularFile(folder, kJournalName, OpenFor::Appending);
    const int history = openRegularFile(folder, kHistoryName, OpenFor::Appending);
    return std::shared_ptr<const OpenScoreFiles>(
        new OpenScoreFiles(folder, scoreFile, scoreLog, journal, history));
}

OpenScoreFiles::~OpenScoreFiles() {
    closeFile(scoreFile_);
    closeFile(scoreLog_);
    closeFile(journal_);
    closeFile(history_);
}

bool lockParts(std::vector<FilePart>& parts, std::chrono::milliseconds lockWait) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!lockWithin(parts[i].fd, LockKind::Exclusive, lockWait)) {
            unlockParts(std::vector<FilePart>(parts.begin(), parts.begin() + qsizetype(i)));
            return false;
        }
        parts[i].before = os::sizeOf(parts[i].fd);
    }
    return true;
}

void unlockParts(const std::vector<FilePart>& parts) {
    for (const FilePart& part : parts) {
        unlock(part.fd);
    }
}

bool appendParts(const std::vector<FilePart>& parts, const WriteFunction& write) {
    const EndSignalsHeld held;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].bytes.isEmpty()) {
            continue;
        }
        if (parts[i].before < 0 || !appendLocked(parts[i].fd, parts[i].bytes, write)) {
            for (std::size_t done = 0; done < i; ++done) {
                if (!parts[done].bytes.isEmpty()) {
                    os::truncateTo(parts[done].fd, parts[done].before);
                }
            }
            return false;
        }
    }
    return true;
}

namespace {

// The history's bytes for a game's lines: the header first into an empty history.
QByteArray historyBytes(const FilePart& history, const QByteArray& lines) {
    return lines.isEmpty() || history.before != 0 ? lines : historyHeader() + lines;
}

} // namespace

bool noteGame(const GameFiles& files, const QByteArray& score, const QByteArray& log,
              const QByteArray& history, const QByteArray& journal,
              std::chrono::milliseconds lockWait, const WriteFunction& write,
              const WriteConsent& consent) {
    std::vector<FilePart> parts{{files.score, score, -1}};
    for (const auto& [fd, bytes] : {std::pair{files.log, log}, std::pair{files.history, history},
                                    std::pair{files.journal, journal}}) {
        if (fd >= 0 && !bytes.isEmpty()) {
            parts.push_back({fd, bytes, -1});
        }
    }
    if (!lockParts(parts, lockWait)) {
        return false;
    }
    for (FilePart& part : parts) {
        if (part.fd == files.history) {
            part.bytes = historyBytes(part, part.bytes); // of two first games, one writes it
        }
    }
    const bool ok = (!consent || consent()) && appendParts(parts, write);
    unlockParts(parts);
    return ok;
}

namespace {

// The files a folder's game goes into beside its score file, opened for appending; -1 for one
// that cannot be opened.
struct FolderFiles {
    explicit FolderFiles(const QString& folder, bool journalToo)
        : log(openRegularFile(folder, kScoreLogName, OpenFor::Appending)),
          history(openRegularFile(folder, kHistoryName, OpenFor::Appending)),
          journal(journalToo ? openRegularFile(folder, kJournalName, OpenFor::Appending) : -1) {}
    ~FolderFiles() {
        closeFile(log);
        closeFile(history);
        closeFile(journal);
    }
    FolderFiles(const FolderFiles&) = delete;
    FolderFiles& operator=(const FolderFiles&) = delete;
    int log;
    int history;
    int journal;
};

// The lab's write itself, every file locked: the note first, then the score file, the log, the
// history and the ledger, then the note cleared. The write counts once the ledger holds its ids,
// whether the note could be cleared or not. A write that fails leaves its note, so that whatever
// its undoing could not cut back is cut back by the next writer.
bool writeToLab(const std::vector<FilePart>& parts, const WriteFunction& write) {
    const EndSignalsHeld held;
    LabWriteNote writing;
    const std::vector<FilePart> files(parts.begin(), parts.begin() + LabWriteNote::Files);
    for (int file = 0; file < LabWriteNote::Files; ++file) {
        const auto bytes = appendedBytes(files[file].fd, files[file].bytes);
        if (files[file].before < 0 || !bytes) {
            return false;
        }
        writing.before[file] = files[file].before;
        writing.after[file] =
            files[file].before + (files[file].bytes.isEmpty() ? 0 : bytes->size());
        if (file == LabWriteNote::Ledger) {
            writing.ledgerBytes = *bytes;
        }
    }
    const int note = parts.back().fd;
    if (!writeLabNote(note, writing, write) || !appendParts(files, write)) {
        return false;
    }
    clearLabNote(note); // should it stay, the next writer finds the write whole
    return true;
}

// The game and the kept games the lab's file lacks, with the score file's lock held. Every file
// of the lab is locked for the whole write (the log, the history, the ledger, the note of the
// write); a write an earlier writer left half done is undone first (see LabWriteNote); the
// ledger says which of the games the lab holds already (a game carried home by a later game,
// or noted by an earlier job of its own, is not written again); then, with the game's consent,
// the note, the records into the score file, the log and the history, and last the ids into the
// ledger, which is what makes the write count. Any step that fails undoes those before it, so
// the game is in each of the lab's files once, or in none of them and kept elsewhere.
bool noteInLab(int scoreFile, const FolderJob& job, const std::vector<KeptGame>& kept,
               QList<QByteArray>& home, const WriteFunction& write, const WriteConsent& consent) {
    const std::chrono::milliseconds wait(job.lockWaitMs);
    const std::unique_ptr<LabLedger> ledger = LabLedger::open(job.folder);
    const FolderFiles files(job.folder, false);
    const int note = openRegularFile(job.folder, kLabWriteName, OpenFor::Appending);
    std::vector<FilePart> parts{{scoreFile, {}, -1},
                                {files.log, {}, -1},
                                {files.history, {}, -1},
                                {ledger ? ledger->fd() : -1, {}, -1},
                                {note, {}, -1}};
    const bool opened =
        std::all_of(parts.begin(), parts.end(), [](const FilePart& part) { return part.fd >= 0; });
    if (!opened || !lockParts(parts, wait)) {
        closeFile(note);
        return false;
    }
    enum { Score, Log, History, Ledger, Note };
    bool ok = settleLabWrite(note, {scoreFile, files.log, files.history, ledger->fd()});
    ledger->catchUp(); // should it fail, a look-up only reads more of the ledger
    QList<QByteArray> asked{job.gameId};
    for (const KeptGame& game : kept) {
        asked << game.id;
    }
    const auto held = ok ? ledger->held(asked) : std::nullopt;
    ok = held.has_value() && (!consent || consent());
    if (ok) {
        const bool gameHome = held->contains(job.gameId);
        const std::vector<KeptGame> carried = keptGamesNotIn(kept, *held);
        QByteArray ids = gameHome ? QByteArray() : ledgerLine(job.gameId);
        for (const KeptGame& game : carried) {
            ids += ledgerLine(game.id);
        }
        for (FilePart& part : parts) {
            part.before = os::sizeOf(part.fd); // as the settling left them
        }
        const QByteArray own = gameHome ? QByteArray() : job.historyRecord;
        parts[Score].bytes =
            (gameHome ? QByteArray() : job.scoreRecord) + keptGameRecords(carried, false);
        parts[Log].bytes =
            (gameHome ? QByteArray() : job.logRecord) + keptGameRecords(carried, true);
        parts[History].bytes = historyBytes(parts[History], own + keptGameHistory(carried));
        parts[Ledger].bytes = ids;
        ok = ids.isEmpty() || writeToLab(parts, write);
        if (ok) {
            for (const KeptGame& game : kept) {
                home << game.id;
            }
            home << job.gameId;
        }
    }
    unlockParts(parts);
    closeFile(note);
    return ok;
}

// The game in a folder other than the lab's.
bool noteInFolder(int scoreFile, const FolderJob& job, const WriteFunction& write,
                  const WriteConsent& consent) {
    const FolderFiles files(job.folder, !job.keep.id.isEmpty());
    const QByteArray journal = job.keep.id.isEmpty() ? QByteArray() : keptLine(job.keep);
    return noteGame({scoreFile, files.log, files.history, files.journal}, job.scoreRecord,
                    job.logRecord, job.historyRecord, journal,
                    std::chrono::milliseconds(job.lockWaitMs), write, consent);
}

// No history in the folder at all (not even one that cannot be opened).
bool historyMissing(const QString& folder) {
    const QFileInfo history(QDir(folder).filePath(kHistoryName));
    return !history.exists() && !history.isSymLink();
}

// A folder the game creates when it is missing: whether the nearest folder that exists above it
// can take it.
bool canBeCreated(const QString& folder) {
    QString existing = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (!QFileInfo::exists(existing)) {
        const QString up = QFileInfo(existing).absolutePath();
        if (up == existing) {
            return false;
        }
        existing = up;
    }
    const QFileInfo info(existing);
    return info.isDir() && info.isWritable();
}

// How a folder stands now: its score file is opened for appending and closed again; nothing is
// written or created.
PlaceState probeFolder(const QString& path, bool mayCreate) {
    using State = PlaceState;
    if (path.isEmpty()) {
        return State::NotThere;
    }
    const QFileInfo folder(path);
    if (!folder.exists()) {
        return mayCreate && canBeCreated(path) ? State::WouldCreate : State::NotThere;
    }
    if (!folder.isDir()) {
        return State::NotWritable;
    }
    const int fd = openRegularFile(path, kScoreFileName, OpenFor::Probing);
    if (fd >= 0) {
        closeFile(fd);
        return State::Writable;
    }
    const QFileInfo file(QDir(path).filePath(kScoreFileName));
    if (file.exists() || file.isSymLink()) {
        return State::NotWritable;
    }
    return folder.isWritable() ? State::WouldCreate : State::NotWritable;
}

// The kept games a lab's job carries to the lab: those it was given and those of the journals
// it reads (each journal's own, to tell it later which are home), the game itself left out.
struct KeptToCarry {
    std::vector<KeptGame> kept;
    std::vector<std::vector<KeptGame>> fromJournals; // per job.journalFolders
};

KeptToCarry keptToCarry(const FolderJob& job) {
    KeptToCarry carry{job.carry, {}};
    for (const QString& folder : job.lab ? job.journalFolders : QStringList()) {
        const auto journal = readFileOf(folder, kJournalName);
        carry.fromJournals.push_back(journal ? pendingKeptGames(*journal)
                                             : std::vector<KeptGame>());
        addKeptGames(carry.kept, carry.fromJournals.back());
    }
    // The game itself may be in a journal already: kept there by the game, when this job came
    // too late. It is noted once, as the game.
    std::erase_if(carry.kept, [&](const KeptGame& game) { return game.id == job.gameId; });
    return carry;
}

// Notes the game in the folder (with the kept games, in the lab), answers how it went, and tells
// each journal which of its games are now home. Returns the ids of the kept games now home.
QSet<QByteArray> noteTheGame(const FolderJob& job, const KeptToCarry& carry,
                             const AnswerSink& answer, const WriteFunction& write,
                             const WriteConsent& consent) {
    bool noted = false;
    QList<QByteArray> homeIds;
    if (!job.folder.isEmpty() && (!job.mayCreate || QDir().mkpath(job.folder))) {
        const int fd = openRegularFile(job.folder, kScoreFileName, OpenFor::Appending);
        if (fd >= 0) {
            noted = job.lab ? noteInLab(fd, job, carry.kept, homeIds, write, consent)
                            : noteInFolder(fd, job, write, consent);
            closeFile(fd);
        }
    }
    const QSet<QByteArray> home(homeIds.begin(), homeIds.end());
    FolderAnswer noteAnswer;
    noteAnswer.kind = noted ? FolderAnswer::Kind::Noted : FolderAnswer::Kind::NotNoted;
    noteAnswer.home = homeIds;
    noteAnswer.pending = keptGamesNotIn(carry.kept, home);
    answer(noteAnswer);
    const std::chrono::milliseconds wait(job.lockWaitMs);
    for (std::size_t i = 0; i < carry.fromJournals.size(); ++i) {
        QByteArray homeLines;
        for (const KeptGame& game : carry.fromJournals[i]) {
            if (home.contains(game.id)) {
                homeLines += homeLine(game.id);
            }
        }
        appendToFileOf(job.journalFolders[qsizetype(i)], kJournalName, homeLines, wait, write);
    }
    return home;
}

// Sends the score file (or the history) a piece at a time, as it is read: nobody holds it
// whole; then the last answer, Read when the whole was read, with the lab's kept games it still
// lacks (by its ledger; without one, those not `home`).
void readTheFile(const FolderJob& job, const std::vector<KeptGame>& kept,
                 const QSet<QByteArray>& home, const AnswerSink& answer) {
    FolderAnswer last;
    int fd = openRegularFile(job.folder, kScoreFileName, OpenFor::Reading);
    bool read = false;
    if (job.readHistory) {
        // The history wherever there is one, with or without a score file beside it; a folder
        // whose score file can be read but that holds no history yet has an empty one.
        const bool scores = fd >= 0;
        closeFile(fd);
        fd = openRegularFile(job.folder, kHistoryName, OpenFor::Reading);
        read = fd < 0 && scores && historyMissing(job.folder);
    }
    if (fd >= 0) {
        FolderAnswer part;
        part.kind = FolderAnswer::Kind::ReadPart;
        read = readPieces(fd, [&](QByteArrayView piece) {
            part.bytes = piece.toByteArray();
            answer(part);
        });
        closeFile(fd);
    }
    if (read) {
        last.kind = FolderAnswer::Kind::Read;
        if (job.lab && !kept.empty()) {
            QList<QByteArray> ids;
            for (const KeptGame& game : kept) {
                ids << game.id;
            }
            const auto ledger = LabLedger::openForReading(job.folder);
            const auto held = ledger ? ledger->held(ids) : std::nullopt;
            last.pending = keptGamesNotIn(kept, held ? *held : home);
        }
    }
    answer(last);
}

} // namespace

void runFolderJob(const FolderJob& job, const AnswerSink& answer, const WriteFunction& write,
                  const WriteConsent& consent) {
    const KeptToCarry carry = keptToCarry(job);
    QSet<QByteArray> home;
    if (!job.gameId.isEmpty()) {
        home = noteTheGame(job, carry, answer, write, consent);
    }
    if (job.probe) {
        FolderAnswer probed;
        probed.kind = FolderAnswer::Kind::Probed;
        probed.state = qint32(probeFolder(job.folder, job.mayCreate));
        answer(probed);
    }
    if (job.read) {
        readTheFile(job, carry.kept, home, answer);
    }
}

} // namespace tik
