#!/bin/sh
# The status sheet end to end: pressed on the printer sheet of a printer
# whose port is a simulated printer, the job arrives whole and holds only
# the job-language lines, which decode lists in order.
set -eu
. "$(dirname "$0")/../../tools/cli_test_setup.sh"
cli_test_setup status-sheet-cli "$1"
start_printer_sim
delvo printer add Lab --model "Norva Delvo-A Advanced" --port "127.0.0.1:$port" >/dev/null
delvo printer properties Lab --status-sheet >/dev/null
wait_for_jobs 1
job=$(ls "$work/jobs" | grep '^job-.*\.prn$' | head -1)
# One job, kept as complete: the printer saw its end-of-job line.
[ "$(ls "$work/jobs" | grep -c '^job-.*\.prn$')" -eq 1 ]
[ "$job" = job-0001.prn ] || { echo "kept as $job"; cat "$work/sim.out"; exit 1; }
printf '\033\001@KWL \n@KWL PRINT STATUSSHEET\n\033\001@KWL \n@KWL EJ \n\033\001@KWL \n' > "$work/expected"
cmp "$work/jobs/$job" "$work/expected"
# The job ends with its end-of-job line, so decode answers 0.
delvo decode "$work/jobs/$job" > "$work/decoded"
grep '^@KWL' "$work/decoded" > "$work/kwl" || true
printf '@KWL\n@KWL PRINT STATUSSHEET\n@KWL\n@KWL EJ\n@KWL\n' > "$work/kwl.expected"
cmp "$work/kwl" "$work/kwl.expected" || { cat "$work/decoded"; exit 1; }
echo ok
