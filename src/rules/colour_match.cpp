// ColourMatch: a drop is taken on the frame of the chip's own colour name, counted to the last.
#include "rules/colour_match.h"

namespace tik {

Outcome ColourMatch::drop(const QString& chip, int frame, std::int64_t at) {
    if (frame < 0 || frame >= frames_.size() || chip != frames_[frame]) {
        return Outcome::Wrong;
    }
    ++matched_;
    if (matched_ != frames_.size()) {
        return Outcome::Accepted;
    }
    finishedAt_ = at;
    return Outcome::Done;
}

} // namespace tik
