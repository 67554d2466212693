// The timed tasks of a game as every part below the screens knows them: the name of the task's
// screen, its columns in the games' history, its title in the teacher's report, and how its wrong
// moves are counted. The game's table points each task row at one of these.
#pragma once

#include <QString>
#include <span>
#include <string_view>

namespace tik {

struct TaskDescription {
    std::string_view name;        // its screen's name (objectName)
    std::string_view timeColumn;  // the history's column of its time (UTF-8)
    std::string_view wrongColumn; // the history's column of its wrong moves (UTF-8)
    std::string_view reportTitle; // what the teacher's report calls it (UTF-8)
    // Its wrong moves are the presses beyond the fewest that could have completed it (the
    // digits), not the moves its rule found wrong.
    bool wrongMovesAreExtraPresses = false;
};

// Tasks in the order they are played: the history's columns and the report's rows in order.
using TaskList = std::span<const TaskDescription>;

// The game's four: click, double-click, digits, colours.
inline constexpr TaskDescription kGameTasks[] = {
    {"tek", "Tıklama", "Tıklama hatası", "Tıklama"},
    {"cift", "Çift tıklama", "Çift tıklama hatası", "Çift tıklama"},
    {"sagsol", "Rakamlar", "Rakam basışı fazlası", "Rakamlar (sağ/sol tuş)", true},
    {"surukle", "Renkler", "Renk hatası", "Renkler (sürükleme)"},
};

constexpr TaskList gameTasks() {
    return kGameTasks;
}

// A text of a description as a QString.
inline QString taskText(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace tik
