#!/bin/sh
# Sets up the machine, builds everything and runs every test: the fuzz
# targets for a bounded time, then the tests as built for use, then once more
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -e
cd "$(dirname "$0")/.."
sh tools/setup.sh
JOBS=$(nproc)
if [ "${DELVO_SKIP_FUZZ:-0}" != 1 ]; then
    sh tools/fuzz.sh "${DELVO_FUZZ_SECONDS:-20}"
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$JOBS"
(cd build && ctest -j "$JOBS" --output-on-failure --timeout 300)
if [ "${DELVO_SKIP_SANITIZE:-0}" != 1 ]; then
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDELVO_SANITIZE=ON -DDELVO_BENCH=OFF >/dev/null
    cmake --build build-asan -j "$JOBS"
    (cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest -j "$JOBS" --output-on-failure --timeout 600)
fi
