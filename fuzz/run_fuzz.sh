#!/usr/bin/env bash
# Builds the score file fuzzer with clang and runs it: run_fuzz.sh [seconds, default 30].
# Exits non-zero when the fuzzer finds a crash or a broken invariant.
set -euo pipefail

seconds="${1:-30}"
command -v clang++ >/dev/null || { echo "SKIP: clang++ is not installed"; exit 77; }
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="${TIK_FUZZ_BUILD:-$root/build-fuzz}"

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target fuzz_score_file

# Seed corpus: a few files as the game writes them, and a few damaged ones.
seeds="$build/seeds"
corpus="$build/corpus"
mkdir -p "$seeds" "$corpus"
printf 'Ku\xfe\r\n 9876 \r\n' >"$seeds/kus"
printf 'Ali\r\n 0 \r\n  Veli\r\n 123456 \r\n007\r\n 12 \r\n\xc7a\xf0r\xfd \xdeeny\xfczo\xf0lu\r\n 5 \r\n' >"$seeds/several"
printf 'A\n 1 \nB\r 2 \rC\r\n12a\r\n\r\nD\r\n 9223372036854775807 \r\nE\r\n 4' >"$seeds/damaged"
printf 'Ku\xfe\r\n 9876 \r\n\r\n' >"$seeds/log"

"$build/fuzz_score_file" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$build/" "$corpus" "$seeds"
