#!/bin/sh
# Sets up the machine, builds everything and runs every test, each leg in a
# build folder of its own:
#   fuzz    build-ci-fuzz: the fuzz targets, native, with clang, libFuzzer,
#           AddressSanitizer and UndefinedBehaviorSanitizer, each run for a
#           bounded time (tools/fuzz.sh)
#   i386    build-ci-i386: the 32-bit x86 configuration and its tests, run
#           through qemu-i386 where tools/setup.sh says so
#   native  build-ci-asan: the default, native build under AddressSanitizer
#           and UndefinedBehaviorSanitizer and its tests; the benchmarks are
#           built there too, never run
# A leg that fails does not stop the others; the script fails if any did.
# The output ends with ctest's summary of the native tests.
#
# DELVO_FUZZ_SECONDS=N   seconds per fuzz target (default 20)
# DELVO_SKIP_FUZZ=1      no fuzz leg
# DELVO_SKIP_SANITIZE=1  the native leg built plain (build-ci-native)
# DELVO_I386_EMULATOR=qemu-i386  the i386 tests through the emulator even
#                        where the machine runs i386 programs itself
set -e
cd "$(dirname "$0")/.."
how=$(sh tools/setup.sh)
echo "$how"
EMULATOR=""
case "$how" in
    *" through "*) EMULATOR=$(command -v "${how##* through }") ;;
esac
JOBS=$(nproc)
status=0

# Configures, builds and tests one build folder: dir, then cmake arguments.
# A build that fails still runs the tests that were built.
build_and_test() {
    dir=$1
    shift
    echo "== $dir"
    if ! cmake -S . -B "$dir" -G Ninja "$@" >/dev/null; then
        status=1
        return
    fi
    cmake --build "$dir" -j "$JOBS" || status=1
    (cd "$dir" && ctest -j "$JOBS" --output-on-failure --timeout 300) || status=1
}

if [ "${DELVO_SKIP_FUZZ:-0}" != 1 ]; then
    echo "== build-ci-fuzz"
    sh tools/fuzz.sh "${DELVO_FUZZ_SECONDS:-20}" build-ci-fuzz || status=1
fi

# Optimised as users build it, without the debug information: a quarter
# less compile time, and a plain test failure names its line anyway.
build_and_test build-ci-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux.cmake -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DDELVO_BENCH=OFF -DCMAKE_CROSSCOMPILING_EMULATOR="$EMULATOR"

if [ "${DELVO_SKIP_SANITIZE:-0}" = 1 ]; then
    build_and_test build-ci-native -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDELVO_BENCH=ON
else
    # Unoptimised: half the compile time of -O2, and the tests are quick anyway.
    export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
    build_and_test build-ci-asan -DCMAKE_BUILD_TYPE=Debug -DDELVO_SANITIZE=ON -DDELVO_BENCH=ON
fi
exit $status
