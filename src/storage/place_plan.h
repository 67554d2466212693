// The place plan: from the system's setup and the folders, the places a game is written to, in
// order, each with what the game's record may do there. A pure function: nothing is opened.
#pragma once

#include "storage/class_setting.h"
#include "storage/colour_help_setting.h"
#include "storage/folder_job.h"

#include <QString>
#include <memory>
#include <vector>

namespace tik {

// One folder where the score files may live, and what a game's record may do there.
struct ScorePlace {
    enum class Kind {
        Lab,     // the folder named by the system setting
        PerPc,   // the files held open at start-up, shared by every account of the PC
        Program, // the program's own folder
        User,    // the per-user data folder: this account's games only
    };
    Kind kind = Kind::Program;
    QString folder;
    std::shared_ptr<const OpenScoreFiles> held; // set for PerPc: its folder is never reopened
    // The folder and its score files may be made when missing (a lab folder is used as it is).
    bool mayCreate = false;
    // The lab folder: its ledger names the games its score file holds; the games kept away from
    // it are carried to it by a later game, and a list read from it merges those it still lacks
    // (instead of the list of the place the game went to). It has kLabAnswerMs to note a game,
    // and once it stays silent it is passed over.
    bool gathersKeptGames = false;
    // A game written here did not reach the lab folder before it: it is noted in this place's
    // journal of kept games until the lab holds it.
    bool keptAwayFromLab = false;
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

// Where the games go, as the start-up decided it (see startup_settings.h); empty in tests and on
// a plain build.
struct ScoreSetup {
    LabSetting setting{};                        // the setting as read; its folder is the lab's
    std::shared_ptr<const OpenScoreFiles> perPc; // the per-PC files, null when not held
    // The per-PC folder when no files are held open for it (Windows: %ProgramData%\Tikmaraton,
    // whose rights let every account write): its files are made in it when missing, the folder
    // itself never (the installer makes it, with those rights).
    QString perPcFolder;
    // The program is the installed one (see score_setup.h): its own folder is not the pupils' to
    // write, whoever runs it, so it is no place for score files.
    bool installed = false;
};

// The places a game is written to, in order of precedence: the first that takes the game keeps
// it. The lab folder of the setting, the per-PC files (or folder), the program folder (unless the
// program is the installed one), the user folder. A place without a folder is left out, and a
// folder named twice is one place (the user folder's, whatever else it is; the files held open are
// those very files).
// The best list shows the list of the first place whose score file can be read, and with it:
// when that place gathers kept games, the games kept away from it that it lacks; otherwise the
// list of the place the game went to. The history is merged by the same rule.
std::vector<ScorePlace> planPlaces(const ScoreSetup& setup, const QString& programFolder,
                                   const QString& userFolder);

} // namespace tik
