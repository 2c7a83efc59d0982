#!/bin/sh
# Builds every fuzz target of the tree with clang and libFuzzer (for this machine, with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs each for a bounded
# time, one target a core at a time. Usage: sh tools/fuzz.sh [seconds per target, default 30] [build dir]
#
# Adding a fuzz target: put a file named <name>_fuzz.cpp next to your code
# that defines LLVMFuzzerTestOneInput and whose first line names the CMake
# library targets it links, e.g.
#     // fuzz-link: statmon_core
# fuzz/CMakeLists.txt finds it (every *_fuzz.cpp outside build directories)
# and this script builds and runs it; nothing else needs changing. A corpus
# directory <build dir>/corpus/<name> is kept between runs; crashes land in
# <build dir>/crashes/ and fail the script. Seed inputs for a target may be
# kept in a folder <name>_seeds anywhere in the tree.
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
status=0
# A target that does not build fails the run, the others still run.
ninja -C "$BUILD" -k 0 $TARGETS || status=1
mkdir -p "$BUILD/crashes" "$BUILD/logs"
# One target a core (each fuzzer runs on one core): on a 2-core machine
# the leg takes half the time. A target's output is printed whole
# once it ends, so the lines of two targets never mix.
run_target() {
    t=$1
    log="$BUILD/logs/$t.log"
    if [ ! -x "$BUILD/fuzz/$t" ]; then
        echo "== $t NOT BUILT"
        return 1
    fi
    mkdir -p "$BUILD/corpus/$t"
    # Seed inputs kept in the tree next to a target, in a folder <name>_seeds.
    SEEDS=$(find . -path './build*' -prune -o -type d -name "${t}_seeds" -print | head -n 1)
    # The shared sanitizer runtime is loaded after libc; that is fine here.
    if ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0 "$BUILD/fuzz/$t" -max_total_time="$SECONDS_PER_TARGET" \
            -print_final_stats=1 -artifact_prefix="$BUILD/crashes/$t-" "$BUILD/corpus/$t" ${SEEDS:+"$SEEDS"} >"$log" 2>&1; then
        echo "== $t (${SECONDS_PER_TARGET}s)"; tail -n 15 "$log"
    else
        echo "== $t FAILED"; tail -n 80 "$log"
        return 1
    fi
}
PARALLEL=${DELVO_FUZZ_JOBS:-$(nproc)}
# In batches of PARALLEL: every target runs for the same time, so a batch
# ends about when its first target does.
pids=""
n=0
for t in $TARGETS; do
    run_target "$t" &
    pids="$pids $!"
    n=$((n + 1))
    if [ "$n" -ge "$PARALLEL" ]; then
        for p in $pids; do wait "$p" || status=1; done
        pids=""
        n=0
    fi
done
for p in $pids; do wait "$p" || status=1; done
exit $status
