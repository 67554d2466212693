// ColourMatch: the rule of `surukle`: each chip dropped on the frame of its colour.
#pragma once

#include "rules/outcome.h"

#include <QString>
#include <QStringList>
#include <utility>

namespace tik {

class ColourMatch {
public:
    // The colour names the frames accept, frame by frame.
    explicit ColourMatch(QStringList frameColours) : frames_(std::move(frameColours)) {}

    // A chip whose colour name is `chip` dropped on frame `frame`: taken when the names
    // are the same text, letter for letter and case for case; wrong otherwise. The drop that
    // places the last colour is Done.
    Outcome drop(const QString& chip, int frame);

    int matched() const { return matched_; }
    bool done() const { return matched_ == frames_.size(); }

private:
    QStringList frames_;
    int matched_ = 0;
};

} // namespace tik
