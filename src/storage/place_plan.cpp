// The place plan: the ordered places of a game and what each allows, from the setup alone.
#include "storage/place_plan.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace tik {

namespace {

// The comparison key is made from the path's text alone: "/srv/lab/../lab/" and "/srv/lab" both
// give "/srv/lab", while a symbolic link is not followed and stays a place of its own.
QString canonicalFolder(const QString& folder) {
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

} // namespace

std::vector<ScorePlace> planPlaces(const ScoreSetup& setup, const QString& programFolder,
                                   const QString& userFolder) {
    using Kind = ScorePlace::Kind;
    std::vector<ScorePlace> named;
    if (!setup.setting.folder.isEmpty()) {
        named.push_back({Kind::Lab, setup.setting.folder, nullptr});
    }
    // Files already open win over the folder's name, so at most one PerPc entry is named.
    if (setup.perPc != nullptr) {
        named.push_back({Kind::PerPc, setup.perPc->folder(), setup.perPc});
    } else if (!setup.perPcFolder.isEmpty()) {
        named.push_back({Kind::PerPc, setup.perPcFolder, nullptr});
    }
    if (!setup.installed) {
        named.push_back({Kind::Program, programFolder, nullptr});
    }
    named.push_back({Kind::User, userFolder, nullptr});

    std::vector<ScorePlace> places;
    for (ScorePlace& place : named) {
        if (place.folder.isEmpty() && place.held == nullptr) {
            continue;
        }
        const auto same = std::find_if(places.begin(), places.end(), [&](const ScorePlace& p) {
            return canonicalFolder(p.folder) == canonicalFolder(place.folder);
        });
        if (same == places.end()) {
            // `place` is moved from here, so nothing below may read it; hence the `continue`.
            places.push_back(std::move(place));
            continue;
        }
        if (same->held == nullptr && place.held != nullptr) {
            same->held = std::move(place.held); // the files held open are those very files
        }
        // The merged place keeps its earlier position but changes kind: a lab folder that is also
        // the user folder stays first, yet below it gets mayCreate and no gathersKeptGames.
        if (place.kind == Kind::User) {
            same->kind = Kind::User; // this account's folder, whatever else it is
        }
    }
    // The flags wait until merging has settled each kind. `afterLab` is read before it is updated,
    // so Lab, PerPc, User get keptAwayFromLab false, true, true.
    bool afterLab = false;
    for (ScorePlace& place : places) {
        place.mayCreate = place.kind == Kind::Program || place.kind == Kind::User;
        place.gathersKeptGames = place.kind == Kind::Lab;
        place.keptAwayFromLab = afterLab;
        afterLab = afterLab || place.gathersKeptGames;
    }
    return places;
}

} // namespace tik
