// The screens of a game: the one table of the chain, which the game model runs.
#include "program/screens.h"

#include "results/bitis.h"
#include "results/eniyiler.h"
#include "tasks/giris.h"
#include "tasks/number_order.h"
#include "tasks/sagsol.h"
#include "tasks/surukle.h"
#include "timing/sure.h"

namespace tik {

namespace {

using Place = ScreenRow::Place;
using Watch = ScreenRow::Watch;

template <class T> Screen* make(Game& game) {
    return new T(game);
}

Screen* makeTek(Game& game) {
    return new NumberOrder(game, NumberOrder::Variant::Click);
}

Screen* makeCift(Game& game) {
    return new NumberOrder(game, NumberOrder::Variant::DoubleClick);
}

// A game, screen by screen: each opens the next when it is done. The stopwatch shows above the
// timed tasks from the first on, and the last task stops it.
constexpr ScreenRow kGame[] = {
    {"giris", make<Giris>},
    {"tek", makeTek, Place::Chain, Watch::Above},
    {"cift", makeCift, Place::Chain, Watch::Above},
    {"sagsol", make<Sagsol>, Place::Chain, Watch::Above},
    {"surukle", make<Surukle>, Place::Chain, Watch::AboveAndStops},
    {"bitis", make<Bitis>},
    {"eniyiler", make<Eniyiler>},
    {"sure", make<Sure>, Place::Stopwatch},
};

} // namespace

GameTable gameTable() {
    return kGame;
}

Screen* createScreen(const QString& name, Game& game) {
    for (const ScreenRow& row : kGame) {
        if (name == row.screenName()) {
            return row.make(game);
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
