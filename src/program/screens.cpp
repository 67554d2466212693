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

// Each screen is handed what it needs of the game: the shell it is a layer of, the chain, and
// the entry screen its classes, the result screen and the best list the score book.
template <class T> Screen* make(Game& game, const QString& name) {
    return new T(game.shell(), game.chain(), name);
}

Screen* makeGiris(Game& game, const QString& name) {
    return new Giris(game.shell(), game.chain(), name, game.classes());
}

Screen* makeBitis(Game& game, const QString& name) {
    return new Bitis(game.shell(), game.chain(), name, game.scoreBook());
}

Screen* makeEniyiler(Game& game, const QString& name) {
    return new Eniyiler(game.shell(), game.chain(), name, game.scoreBook());
}

Screen* makeTek(Game& game, const QString& name) {
    return new NumberOrder(game.shell(), game.chain(), name, NumberOrder::Variant::Click);
}

Screen* makeCift(Game& game, const QString& name) {
    return new NumberOrder(game.shell(), game.chain(), name, NumberOrder::Variant::DoubleClick);
}

// A timed task's row: named after its task.
constexpr ScreenRow taskRow(const TaskDescription& task, Screen* (*make)(Game&, const QString&),
                            Watch watch = Watch::Above) {
    return {task.name, make, Place::Chain, watch, &task};
}

// A game, screen by screen: each opens the next when it is done. The stopwatch shows above the
// timed tasks from the first on, and the last task stops it.
constexpr ScreenRow kGame[] = {
    {"giris", makeGiris},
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

QStringList screenNames() {
    QStringList names;
    for (const ScreenRow& row : kGame) {
        names << row.screenName();
    }
    return names;
}

} // namespace tik
