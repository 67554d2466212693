// The game's score book: the places of this run, the game's record and the best list's list.
#include "storage/score_book.h"

#include "storage/code_page.h"
#include "rules/run.h"

#include <memory>
#include <utility>

namespace tik {

GameEnd recordGame(GameToRecord& game) {
    GameEnd end;
    end.outcome = game.files.recordGame(game.name, game.score, game.classText, game.history);
    // A game with a class is ranked among its class's games, from the history; the score file
    // is read only for a game without one.
    if (game.classText.isEmpty()) {
        end.listed = game.files.readScoreFile();
    } else {
        end.classList = game.files.classGames(game.classText);
    }
    return end;
}

ScoreBook::ScoreBook(ScoreSetup setup, QString programFolder, QString userFolder)
    : setup_(std::move(setup)), programFolder_(std::move(programFolder)),
      userFolder_(std::move(userFolder)) {}

ScoreFiles ScoreBook::places() const {
    return ScoreFiles::forProgram(setup_, programFolder_, userFolder_);
}

void ScoreBook::setUserFolder(const QString& folder) {
    if (outcome_.has_value()) {
        return; // the game is recorded already; the best list reads where it went
    }
    userFolder_ = folder;
    files_.reset();
}

void ScoreBook::setScoreFiles(ScoreFiles files) {
    if (outcome_.has_value()) {
        return;
    }
    files_.emplace(std::move(files));
}

void ScoreBook::beginGame() {
    gameBegun_ = true;
    ScoreFiles files = gameFiles();
    if (!workerProgram().isEmpty() && workers_ == nullptr) {
        workers_ = std::make_shared<WorkerPool>(workerProgram());
        workers_->prestart(files.workerPlaces());
    }
}

ScoreFiles ScoreBook::gameFiles() const {
    ScoreFiles files = files_.has_value() ? *files_ : places();
    if (workers_ != nullptr) {
        files.setWorkerPool(workers_);
    }
    return files;
}

void ScoreBook::gameRecorded(ScoreFiles files, ScoreFiles::Outcome outcome, ScoreList listed,
                             ScoreList classList) {
    files_.emplace(std::move(files));
    outcome_ = outcome;
    listed_ = std::move(listed);
    classList_ = std::move(classList);
}

HistoryRecord ScoreBook::historyOf(const Run& run, TaskList tasks) const {
    const QDateTime now = now_ ? now_() : QDateTime::currentDateTime();
    return historyRecordOf(run, now, thisComputer(version_), tasks);
}

const LabSetting& ScoreBook::setting() const {
    return files_.has_value() ? files_->setting() : setup_.setting;
}

GameToRecord ScoreBook::gameOf(const Run& run, TaskList tasks) const {
    return {gameFiles(), recordableName(run.name), run.time, run.classText, historyOf(run, tasks)};
}

// The game is in no list read after its record: kept nowhere, or its place has not said yet.
bool ScoreBook::gameInNoList() const {
    return outcome_ == ScoreFiles::Outcome::NotSaved ||
           outcome_ == ScoreFiles::Outcome::NotConfirmed;
}

ScoreList ScoreBook::bestList(const QString& name, qint64 score) const {
    if (!gameBegun_) {
        return places().readScoreFile();
    }
    ScoreList read = listed_;
    if (gameInNoList()) {
        read.push_back(ScoreRecord{recordableName(name), score});
    }
    return read;
}

ScoreList ScoreBook::bestList(const QString& name, qint64 score, const QString& classText) const {
    if (classText.isEmpty()) {
        return bestList(name, score);
    }
    if (!gameBegun_) {
        return places().classGames(classText);
    }
    ScoreList list = classList_;
    if (gameInNoList()) {
        list.push_back(ScoreRecord{recordableName(name), score});
    }
    return list;
}

std::vector<HistoryRecord> ScoreBook::readHistory(const HistoryFilter& filter) const {
    return places().readHistory(filter);
}

} // namespace tik
