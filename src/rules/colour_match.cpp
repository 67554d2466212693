// ColourMatch: a drop is taken on the frame of the chip's own colour name, counted to the last.
#include "rules/colour_match.h"

namespace tik {

Outcome ColourMatch::drop(const QString& chip, int frame) {
    if (frame < 0 || frame >= frames_.size() || chip != frames_[frame]) {
        return Outcome::Wrong;
    }
    ++matched_;
    if (matched_ != frames_.size()) {
        return Outcome::Accepted;
    }
    return Outcome::Done;
}

} // namespace tik
