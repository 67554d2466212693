// Game: the shell and the chain put together, and the screens built by the table's factories.
#include "app/game.h"

#include "app/stage.h"
#include "app/touch_input.h"

namespace tik {

Game::Game(TimerService& timers, GameTable table, ScreenFactory screens)
    : timers_(timers), makeScreen_(std::move(screens)), shell_(timers),
      chain_(shell_, table, [this](const QString& name) { return build(name); }) {
    // A touch on the stage while a timed task is in front: the run is played by touch.
    installTouchInput(&shell_.stage(), timers,
                      [this] { chain_.noteTouch(shell_.stage().front()); });
    if (!makeScreen_) {
        makeScreen_ = [](const QString& name, Game& game) -> Screen* {
            const ScreenRow* row = game.chain().rowOf(name);
            return row != nullptr && row->make != nullptr ? row->make(game, name) : nullptr;
        };
    }
}

ScoreBook& Game::scoreBook() const {
    Q_ASSERT_X(scoreBook_ != nullptr, "Game::scoreBook", "the game was given no score book");
    return *scoreBook_;
}

Screen* Game::build(const QString& name) {
    return makeScreen_(name, *this);
}

} // namespace tik
