# The start every command-line test script shares; sourced, then
#   cli_test_setup NAME PROGRAM
# makes $work, a fresh folder (named after NAME) that holds the printer
# store and the user's data and is removed at exit. delvo runs PROGRAM,
# through the emulator that runs the build's programs where there is one.
# A script that starts a simulated printer puts its process id in $sim to
# have it stopped at exit too.
cli_test_setup() {
    program="$2"
    work=$(mktemp -d "/tmp/delvo-$1-XXXXXX")
    sim=""
    trap '[ -n "$sim" ] && kill "$sim" 2>/dev/null; rm -rf "$work"' EXIT
    export DELVO_STORE="$work/store.db" DELVO_DATA_HOME="$work"
}
delvo() { ${DELVO_EMULATOR:+"$DELVO_EMULATOR"} "$program" "$@"; }
# Starts a simulated printer that keeps its jobs in $work/jobs and sets
# $port to the port it listens on; its output goes to $work/sim.out. Any
# arguments are further printer-sim options (a later --seconds wins).
start_printer_sim() {
    mkdir "$work/jobs"
    : > "$work/sim.out"
    delvo printer-sim --jobs "$work/jobs" --seconds 20 "$@" > "$work/sim.out" 2>&1 &
    sim=$!
    port=""
    for _ in $(seq 1 100); do
        port=$(sed -n 's/^printer-sim listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$work/sim.out")
        [ -n "$port" ] && break
        sleep 0.1
    done
    [ -n "$port" ] || { cat "$work/sim.out"; exit 1; }
}
# Waits, up to 10 seconds, until the simulated printer has kept at least
# $1 whole jobs ($work/jobs/job-*.prn); fails with its output otherwise.
wait_for_jobs() {
    for _ in $(seq 1 100); do
        [ "$(ls "$work/jobs" | grep -c '^job-.*\.prn$' || true)" -ge "$1" ] && return 0
        sleep 0.1
    done
    echo "fewer than $1 jobs reached the printer"
    cat "$work/sim.out"
    exit 1
}
# Gives the test a driver directory of its own, $work/driver, that
# DELVO_DRIVER_DIR then names: the store files (*.dat) and the files that
# match the patterns given are copied, so what the test writes into them
# stays its own; the rest is linked. The user files (*.CPU, *.WMU) and the
# forms folder are left out.
own_driver_dir() {
    mkdir "$work/driver"
    for f in "$DELVO_DRIVER_DIR"/*; do
        case "$f" in *.CPU|*.cpu|*.WMU|*/NVFORMS) continue ;; esac
        copy=""
        case "$f" in *.dat|*.DAT) copy=1 ;; esac
        for pattern; do
            case "${f##*/}" in $pattern) copy=1 ;; esac
        done
        if [ -n "$copy" ]; then cp "$f" "$work/driver/"; else ln -s "$f" "$work/driver/"; fi
    done
    export DELVO_DRIVER_DIR="$work/driver"
}
