#!/bin/sh
# A Windows 2000 printer whose port is a simulated printer: delvo print
# takes the job through the whole driver to the port, and the printer keeps
# it whole (its end-of-job line seen), byte for byte the stream the same job
# gives a file port.
set -eu
. "$(dirname "$0")/../../tools/cli_test_setup.sh"
cli_test_setup print-sim-cli "$1"
start_printer_sim
delvo printer add W2 --model "Norva Delvo-A Advanced" --driver win2000 --port "127.0.0.1:$port" >/dev/null
delvo print --printer W2 --sample yes --pages 2 >/dev/null
wait_for_jobs 1
job=$(ls "$work/jobs" | grep '^job-.*\.prn$' | head -1)
[ "$job" = job-0001.prn ] || { echo "kept as $job"; cat "$work/sim.out"; exit 1; }
delvo print --printer W2 --sample yes --pages 2 --out "$work/file.prn" >/dev/null
cmp "$work/jobs/$job" "$work/file.prn"
delvo decode "$work/jobs/$job" > "$work/decoded"
[ "$(grep -c '^FF$' "$work/decoded")" -eq 2 ] || { cat "$work/decoded"; exit 1; }
tail -3 "$work/decoded" | tr '\n' '|' > "$work/end"
[ "$(cat "$work/end")" = "@KWL EJ|ESC 0x01|@KWL|" ] || { echo "ends: $(cat "$work/end")"; exit 1; }
echo ok
