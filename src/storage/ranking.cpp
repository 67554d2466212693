// Ranking of the score file's records: the exchange sort, and a stable sort past its limit.
#include "storage/ranking.h"

#include <algorithm>
#include <utility>

namespace tik {

namespace {

// Records i and j swap when i's Score is greater than j's, for every i and every j after it.
template <class ScoreOf, class Swap>
void exchangeSort(std::size_t count, ScoreOf scoreOf, Swap swap) {
    for (std::size_t i = 0; i + 1 < count; ++i) {
        for (std::size_t j = i + 1; j < count; ++j) {
            if (scoreOf(i) > scoreOf(j)) {
                swap(i, j);
            }
        }
    }
}

} // namespace

std::vector<ScoreRecord> rankRecords(std::vector<ScoreRecord> records) {
    if (records.size() <= kExchangeSortLimit) {
        exchangeSort(
            records.size(), [&](std::size_t i) { return records[i].score; },
            [&](std::size_t i, std::size_t j) { std::swap(records[i], records[j]); });
    } else {
        std::stable_sort(
            records.begin(), records.end(),
            [](const ScoreRecord& a, const ScoreRecord& b) { return a.score < b.score; });
    }
    return records;
}

ScoreList rankRecords(ScoreList records) {
    if (records.size() <= kExchangeSortLimit) {
        exchangeSort(
            records.size(), [&](std::size_t i) { return records.score(i); },
            [&](std::size_t i, std::size_t j) { records.swap(i, j); });
    } else {
        records.sortByScore();
    }
    return records;
}

} // namespace tik
