// A folder's job that gives the first part of its file and then stops, for the tests of a read
// cut part way.
#pragma once

#include "storage/score_places.h"

#include <QByteArray>
#include <optional>
#include <utility>

namespace scorechecks {

// The first answer is `part`; then no more answers (as when the deadline passes: the answers are
// asked for and none comes), or, with `readError`, the file that cannot be read on. Nothing
// waits: the answers are there at once.
class CutAnswers : public tik::ScoreFiles::Answers {
public:
    CutAnswers(QByteArray part, bool readError) : part_(std::move(part)), readError_(readError) {}
    std::optional<tik::FolderAnswer> next(const QDeadlineTimer&) override {
        tik::FolderAnswer answer;
        if (given_++ == 0) {
            answer.kind = tik::FolderAnswer::Kind::ReadPart;
            answer.bytes = part_;
            return answer;
        }
        if (readError_) {
            answer.kind = tik::FolderAnswer::Kind::Unreadable;
            return answer;
        }
        return std::nullopt;
    }
    void agree(bool) override {}

private:
    QByteArray part_;
    bool readError_;
    int given_ = 0;
};

} // namespace scorechecks
