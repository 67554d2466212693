// Ranking of the score file's records: the exchange sort, and a stable sort past its limit.
#include "results/ranking.h"

#include <algorithm>
#include <utility>

namespace tik {

namespace {

void exchangeSort(std::vector<ScoreRecord>& records) {
    const std::size_t count = records.size();
    for (std::size_t i = 0; i + 1 < count; ++i) {
        for (std::size_t j = i + 1; j < count; ++j) {
            if (records[i].score > records[j].score) {
                std::swap(records[i], records[j]);
            }
        }
    }
}

} // namespace

std::vector<ScoreRecord> rankRecords(std::vector<ScoreRecord> records) {
    if (records.size() <= kExchangeSortLimit) {
        exchangeSort(records);
    } else {
        std::stable_sort(
            records.begin(), records.end(),
            [](const ScoreRecord& a, const ScoreRecord& b) { return a.score < b.score; });
    }
    return records;
}

} // namespace tik
