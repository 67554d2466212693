// The screens of a game: the one table of the chain, which the game model runs.
#include "program/screens.h"

#include "screens/bitis.h"
#include "screens/eniyiler.h"
#include "screens/giris.h"
#include "screens/number_order.h"
#include "screens/sagsol.h"
#include "screens/sure.h"
#include "screens/surukle.h"

namespace tik {

namespace {

using Place = ScreenRow::Place;
using Watch = ScreenRow::Watch;

template <class T> Screen* make(Game& game, const QString& name) {
    return new T(game, name);
}

Screen* makeBitis(Game& game, const QString& name) {
    return new Bitis(game, name, game.scoreBook());
}

Screen* makeEniyiler(Game& game, const QString& name) {
    return new Eniyiler(game, name, game.scoreBook());
}

Screen* makeTek(Game& game, const QString& name) {
    return new NumberOrder(game, name, NumberOrder::Variant::Click);
}

Screen* makeCift(Game& game, const QString& name) {
    return new NumberOrder(game, name, NumberOrder::Variant::DoubleClick);
}

// A timed task's row: named after its task.
constexpr ScreenRow taskRow(const TaskDescription& task, Screen* (*make)(Game&, const QString&),
                            Watch watch = Watch::Above) {
    return {task.name, make, Place::Chain, watch, &task};
}

// A game, screen by screen: each opens the next when it is done. The stopwatch shows above the
// timed tasks from the first on, and the last task stops it.
constexpr ScreenRow kGame[] = {
    {"giris", make<Giris>},
    taskRow(kGameTasks[0], makeTek),
    taskRow(kGameTasks[1], makeCift),
    taskRow(kGameTasks[2], make<Sagsol>),
    taskRow(kGameTasks[3], make<Surukle>, Watch::AboveAndStops),
    {"bitis", makeBitis},
    {"eniyiler", makeEniyiler},
    {"sure", make<Sure>, Place::Stopwatch},
};

} // namespace

GameTable gameTable() {
    return kGame;
}

Screen* createScreen(const QString& name, Game& game) {
    for (const ScreenRow& row : kGame) {
        if (name == row.screenName()) {
            return row.make(game, name);
        }
    }
    return nullptr;
}

QStringList screenNames() {
    QStringList names;
    for (const ScreenRow& row : kGame) {
        names << row.screenName();
    }
    return names;
}

} // namespace tik
