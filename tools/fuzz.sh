#!/bin/sh
# Builds every fuzz target of the tree with clang and libFuzzer (i386, with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs each for a bounded
# time. Usage: sh tools/fuzz.sh [seconds per target, default 30] [build dir]
#
# Adding a fuzz target: put a file named <name>_fuzz.cpp next to your code
# that defines LLVMFuzzerTestOneInput and whose first line names the CMake
# library targets it links, e.g.
#     // fuzz-link: statmon_core
# fuzz/CMakeLists.txt finds it (every *_fuzz.cpp outside build directories)
# and this script builds and runs it; nothing else needs changing. A corpus
# directory <build dir>/corpus/<name> is kept between runs; crashes land in
# <build dir>/crashes/ and fail the script.
set -e
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-30}
BUILD=${2:-build-fuzz}
cmake -S fuzz -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
TARGETS=$(cat "$BUILD/fuzz_targets.txt")
if [ -z "$(echo $TARGETS)" ]; then
    echo "no fuzz targets"
    exit 0
fi
ninja -C "$BUILD" $TARGETS
mkdir -p "$BUILD/crashes"
status=0
for t in $TARGETS; do
    mkdir -p "$BUILD/corpus/$t"
    echo "== $t (${SECONDS_PER_TARGET}s)"
    if ! ASAN_OPTIONS=detect_leaks=1 "$BUILD/fuzz/$t" -max_total_time="$SECONDS_PER_TARGET" \
            -print_final_stats=1 -artifact_prefix="$BUILD/crashes/$t-" "$BUILD/corpus/$t"; then
        echo "== $t FAILED"
        status=1
    fi
done
exit $status
