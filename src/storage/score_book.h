// The game's score book: the one object that knows where this run's games go and what the best
// list shows. The program makes it in main and hands it to the game; the result screen writes the
// game through it and the best list reads through it, never through each other.
#pragma once

#include "storage/game_history.h"
#include "storage/score_places.h"

#include <QDateTime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tik {

struct Run;

// What the result screen is given at a game's end: where the game went and what its best list
// ranks: without a class, the list read right after the game; with one, that class's games from
// the history read right after (names as the best list shows them, and their Scores).
struct GameEnd {
    ScoreFiles::Outcome outcome = ScoreFiles::Outcome::NotSaved;
    ScoreList listed;
    ScoreList classList;
};
// A finished game as its places take it: the places, the name as recorded, the Score, the class
// and the history's line.
struct GameToRecord {
    ScoreFiles files;
    QString name;
    qint64 score = 0;
    QString classText;
    HistoryRecord history;
};
// Records the game in its places and reads back what its best list shows. Blocks for at most a
// few seconds: off the window's thread.
GameEnd recordGame(GameToRecord& game);

class ScoreBook {
public:
    // The places of ScoreFiles::forProgram() from the system's start-up (the lab folder, the
    // per-PC files, the installed state), the program's own folder and the user folder (empty:
    // the per-user data folder).
    ScoreBook(ScoreSetup setup, QString programFolder, QString userFolder = QString());

    // The places as they stand: nothing read or written yet. For the teacher's list and check,
    // and for the best list opened without a game.
    ScoreFiles places() const;

    // Tests: the user folder, or other places altogether (a shorter lock wait). Take effect for
    // the game still to be recorded; once it is recorded, the book keeps where it went.
    void setUserFolder(const QString& folder);
    void setScoreFiles(ScoreFiles files);

    // The result screen: this run's game is to be recorded; the best list shows what its record
    // gives from now on. The workers that will record it are started now, so that their start-up
    // is not taken from the time the places have to note the game.
    void beginGame();
    bool hasGame() const { return gameBegun_; }
    // The places the game is recorded in (recorded off the window's thread), then what came of
    // it: the places as they were left, the outcome, the list read right after and, when the
    // game has a class, its class's games from the history read right after (see GameEnd).
    ScoreFiles gameFiles() const;
    void gameRecorded(ScoreFiles files, ScoreFiles::Outcome outcome, ScoreList listed,
                      ScoreList classList = {});

    // The program's version, which the history notes with every game (the program sets it).
    void setProgramVersion(const QString& version) { version_ = version; }
    // Tests: the wall clock the history's date is read from (the local time by default).
    void setWallClock(std::function<QDateTime()> now) { now_ = std::move(now); }
    // The history's record of the run, played now on this computer by this account, with a
    // column for each of `tasks` (the game's table's).
    HistoryRecord historyOf(const Run& run, TaskList tasks = gameTasks()) const;
    // The run's game as its places take it (recordGame), with the history's line dated now:
    // made on the window's thread, recorded off it.
    GameToRecord gameOf(const Run& run, TaskList tasks = gameTasks()) const;

    // Whether and where the game was recorded; empty until then.
    std::optional<ScoreFiles::Outcome> outcome() const { return outcome_; }
    // The system setting the game's places were made from.
    const LabSetting& setting() const;

    // The list the best list ranks: after a game, the list read right after its record (and the
    // game itself, named and scored as given, when it was kept nowhere); without one, the list of
    // the places read now.
    ScoreList bestList(const QString& name, qint64 score) const;
    // With a class: the games of that class, from the history (after a game, the history read
    // right after its record, and the game itself when it was kept nowhere); an empty class is
    // the list above.
    ScoreList bestList(const QString& name, qint64 score, const QString& classText) const;

    // The games' history of the places as they stand (ScoreFiles::readHistory()), those that
    // match `filter`, in file order. Blocks for at most a few seconds: the teacher's commands.
    std::vector<HistoryRecord> readHistory(const HistoryFilter& filter = {}) const;

private:
    bool gameInNoList() const;
    ScoreSetup setup_;
    QString programFolder_;
    QString userFolder_;
    std::optional<ScoreFiles> files_; // set by the tests, or once the game is recorded
    std::optional<ScoreFiles::Outcome> outcome_;
    ScoreList listed_;
    ScoreList classList_;
    bool gameBegun_ = false;
    std::shared_ptr<WorkerPool> workers_;
    QString version_;
    std::function<QDateTime()> now_;
};

} // namespace tik
