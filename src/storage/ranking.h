// Ranking of the score file's records for the best list: fastest first.
#pragma once

#include "storage/score_format.h"

#include <cstddef>
#include <vector>

namespace tik {

// Up to this many records are ranked by the exchange sort; more are ranked by a stable sort.
inline constexpr std::size_t kExchangeSortLimit = 2000;

// The records in ascending order of Score.
//
// Up to kExchangeSortLimit records: exactly the order that the exchange sort leaves — for i from
// the first record to the last but one, for every j after i, records i and j swap when i's Score
// is greater than j's. Equal Scores never swap with each other, yet their order can still change
// (a smaller Score swapped forward jumps over them): file order 500 A, 500 C, 300 B ranks as
// B, C, A.
//
// Beyond kExchangeSortLimit (a file the list was never meant to hold): every record is still
// ranked, by a stable sort on the Score, so records with equal Scores keep their file order.
std::vector<ScoreRecord> rankRecords(std::vector<ScoreRecord> records);
// The same order for the compact list the score files are read into.
ScoreList rankRecords(ScoreList records);

} // namespace tik
