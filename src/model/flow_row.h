// FlowRow: what the game model knows of a row of the game's table: where it stands, what the
// stopwatch does above it, and the task it is.
#pragma once

#include "rules/tasks.h"

#include <vector>

namespace tik {

struct FlowRow {
    // A link of the chain, opened in the table's order; or the stopwatch, a layer that rides
    // above the timed tasks and is never opened by itself.
    enum class Place { Chain, Stopwatch };
    // Above a timed task the stopwatch shows, in the task's background colour; the task marked
    // so stops it when it is done.
    enum class Watch { None, Above, AboveAndStops };

    Place place = Place::Chain;
    Watch watch = Watch::None;
    const TaskDescription* task = nullptr; // a timed task's description, or null

    // A timed task: the stopwatch shows above it and the run notes it.
    bool isTask() const { return watch != Watch::None && task != nullptr; }
};

// A row of the game's table by its place in the table (0 the first); kNoRow for none.
using RowIndex = int;
inline constexpr RowIndex kNoRow = -1;

using FlowRows = std::vector<FlowRow>;

} // namespace tik
