// The job on one score folder (note a game, carry kept games to the lab, probe, read back) and the
// files held open from start-up.
#include "results/folder_job.h"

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

bool appendHistory(int fd, const QByteArray& lines, std::chrono::milliseconds lockWait,
                   const WriteFunction& write) {
    if (lines.isEmpty()) {
        return true;
    }
    if (!lockWithin(fd, LockKind::Exclusive, lockWait)) {
        return false;
    }
    // The size is read under the lock: of two first games, one writes the header.
    const bool ok = appendLocked(fd, os::sizeOf(fd) == 0 ? historyHeader() + lines : lines, write);
    unlock(fd);
    return ok;
}

namespace {

bool appendHistoryOf(const QString& folder, const QByteArray& lines,
                     std::chrono::milliseconds lockWait, const WriteFunction& write) {
    if (lines.isEmpty()) {
        return true;
    }
    const int fd = openRegularFile(folder, kHistoryName, OpenFor::Appending);
    if (fd < 0) {
        return false;
    }
    const bool ok = appendHistory(fd, lines, lockWait, write);
    closeFile(fd);
    return ok;
}

// The game and the kept games the lab's file lacks, under the score file's lock: the ledger says
// which it holds, the game's own id included (a game carried home by a later game, or noted by an
// earlier job of its own, is not written again); all the records go in one write, then their ids
// into the ledger, then the log. A ledger that cannot be had costs only the carrying: the game
// itself is still noted. Nothing is written without the game's consent.
bool noteInLab(int scoreFile, const FolderJob& job, const std::vector<KeptGame>& kept,
               QList<QByteArray>& home, const WriteFunction& write, const WriteConsent& consent) {
    const std::chrono::milliseconds wait(job.lockWaitMs);
    if (!lockWithin(scoreFile, LockKind::Exclusive, wait)) {
        return false;
    }
    const int ledger = openRegularFile(job.folder, kLedgerName, OpenFor::Appending);
    QSet<QByteArray> held;
    if (ledger >= 0) {
        if (const auto ids = readWhole(ledger)) {
            held = ledgerIds(*ids);
        }
    }
    const bool gameHome = held.contains(job.gameId);
    const std::vector<KeptGame> carried = keptGamesNotIn(kept, held);
    for (const KeptGame& game : kept) {
        if (held.contains(game.id)) {
            home << game.id;
        }
    }
    const QByteArray records =
        (gameHome ? QByteArray() : job.scoreRecord) + keptGameRecords(carried, false);
    const bool ok =
        (!consent || consent()) && (records.isEmpty() || appendLocked(scoreFile, records, write));
    if (ok) {
        home << job.gameId;
        QByteArray ids = gameHome ? QByteArray() : ledgerLine(job.gameId);
        for (const KeptGame& game : carried) {
            ids += ledgerLine(game.id);
            home << game.id;
        }
        if (ledger >= 0) {
            appendRecord(ledger, ids, wait, write);
        }
        const QByteArray log = gameHome ? QByteArray() : job.logRecord;
        const QByteArray history = gameHome ? QByteArray() : job.historyRecord;
        appendToFileOf(job.folder, kScoreLogName, log + keptGameRecords(carried, true), wait,
                       write);
        appendHistoryOf(job.folder, history + keptGameHistory(carried), wait, write);
    }
    closeFile(ledger);
    unlock(scoreFile);
    return ok;
}

// The game in a folder other than the lab's, with the game's consent given under the lock.
bool noteInFolder(int scoreFile, const FolderJob& job, const WriteFunction& write,
                  const WriteConsent& consent) {
    if (!lockWithin(scoreFile, LockKind::Exclusive, std::chrono::milliseconds(job.lockWaitMs))) {
        return false;
    }
    const bool ok = (!consent || consent()) && appendLocked(scoreFile, job.scoreRecord, write);
    unlock(scoreFile);
    return ok;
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

} // namespace

void runFolderJob(const FolderJob& job, const AnswerSink& answer, const WriteFunction& write,
                  const WriteConsent& consent) {
    const std::chrono::milliseconds wait(job.lockWaitMs);
    std::vector<KeptGame> kept = job.carry;
    std::vector<std::vector<KeptGame>> fromJournals;
    for (const QString& folder : job.lab ? job.journalFolders : QStringList()) {
        const auto journal = readFileOf(folder, kJournalName);
        fromJournals.push_back(journal ? pendingKeptGames(*journal) : std::vector<KeptGame>());
        addKeptGames(kept, fromJournals.back());
    }
    // The game itself may be in a journal already: kept there by the game, when this job came
    // too late. It is noted once, as the game.
    std::erase_if(kept, [&](const KeptGame& game) { return game.id == job.gameId; });
    QSet<QByteArray> home;
    if (!job.gameId.isEmpty()) {
        bool noted = false;
        QList<QByteArray> homeIds;
        if (!job.folder.isEmpty() && (!job.mayCreate || QDir().mkpath(job.folder))) {
            const int fd = openRegularFile(job.folder, kScoreFileName, OpenFor::Appending);
            if (fd >= 0) {
                noted = job.lab ? noteInLab(fd, job, kept, homeIds, write, consent)
                                : noteInFolder(fd, job, write, consent);
                closeFile(fd);
            }
            if (noted && !job.lab) {
                appendToFileOf(job.folder, kScoreLogName, job.logRecord, wait, write);
                appendHistoryOf(job.folder, job.historyRecord, wait, write);
                if (!job.keep.id.isEmpty()) {
                    appendToFileOf(job.folder, kJournalName, keptLine(job.keep), wait, write);
                }
            }
        }
        home = QSet<QByteArray>(homeIds.begin(), homeIds.end());
        FolderAnswer noteAnswer;
        noteAnswer.kind = noted ? FolderAnswer::Kind::Noted : FolderAnswer::Kind::NotNoted;
        noteAnswer.home = homeIds;
        noteAnswer.pending = keptGamesNotIn(kept, home);
        answer(noteAnswer);
        for (std::size_t i = 0; i < fromJournals.size(); ++i) {
            QByteArray homeLines;
            for (const KeptGame& game : fromJournals[i]) {
                if (home.contains(game.id)) {
                    homeLines += homeLine(game.id);
                }
            }
            appendToFileOf(job.journalFolders[qsizetype(i)], kJournalName, homeLines, wait, write);
        }
    }
    if (job.probe) {
        FolderAnswer probed;
        probed.kind = FolderAnswer::Kind::Probed;
        probed.state = qint32(probeFolder(job.folder, job.mayCreate));
        answer(probed);
    }
    if (job.read) {
        // The file goes out a piece at a time, as it is read: nobody holds it whole.
        FolderAnswer last;
        int fd = openRegularFile(job.folder, kScoreFileName, OpenFor::Reading);
        bool read = false;
        if (job.readHistory) {
            // The history wherever there is one, with or without a score file beside it; a
            // folder whose score file can be read but that holds no history yet has an empty one.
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
                const auto ledger = readFileOf(job.folder, kLedgerName);
                last.pending = keptGamesNotIn(kept, ledger ? ledgerIds(*ledger) : home);
            }
        }
        answer(last);
    }
}

} // namespace tik
