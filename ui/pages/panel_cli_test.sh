#!/bin/sh
# delvo printer panel and options end to end: the panel jobs of a printer
# with a long name reach a simulated printer, and decode lists their KWL
# lines; the installed options dialog stores the memory size; the
# user-defined size dialog saves and deletes named paper sizes.
set -eu
. "$(dirname "$0")/../../tools/cli_test_setup.sh"
cli_test_setup panel-cli "$1"
# A driver directory of the test's own: the saved paper sizes it makes go
# into the directory's store files and must not reach other tests.
if [ -n "${DELVO_DRIVER_DIR:-}" ]; then
    own_driver_dir
fi
start_printer_sim
name="Delvo printer on the second floor - east"
delvo printer add "$name" --model "Norva Delvo-A Advanced" --port "127.0.0.1:$port" >/dev/null
delvo printer panel "$name" --set standby=disable --set timeout=5 --execute >/dev/null
delvo printer panel "$name" --clear-opc >/dev/null
# Without an action the values are stored and nothing is sent.
delvo printer panel "$name" --set bidi=ECP >/dev/null
wait_for_jobs 2
first=$(ls "$work/jobs"/job-*.prn | sort | head -1)
second=$(ls "$work/jobs"/job-*.prn | sort | sed -n 2p)
# A maintenance job has no end-of-job line: decode lists its lines and
# says the job ends early (exit 2).
decoded=$(delvo decode "$first" 2>/dev/null || true)
for expect in "SE LA=TAVLIN" "DE ST=DI MS=A4 CM=5 AK=SH BI=NI PF=SD TE=OFF AC=OFF SG=AUTO EC=OFF AE=OFF DC=OFF" \
              "PR EXEC"; do
    case "$decoded" in *"$expect"*) ;; *) echo "missing: $expect"; echo "$decoded"; exit 1 ;; esac
done
case "$(delvo decode "$second" 2>/dev/null || true)" in *"PR CLEAROPCCOUNTER"*) ;; *) exit 1 ;; esac
[ "$(ls "$work/jobs" | grep -c '^job-.*\.prn$')" -eq 2 ]
if delvo printer panel "$name" --set standby=bogus 2>/dev/null; then exit 1; fi
# The installed options dialog: memory taken, a unit the model lacks refused.
delvo printer options "$name" --set memory=36 | grep -q "memory 36 MB"
delvo printer show "$name" | grep -q "36864 KB"
if delvo printer options "$name" --set memory=3 2>/dev/null; then exit 1; fi
if delvo printer options "$name" --set hdd=on 2>/dev/null; then exit 1; fi
# Saved paper sizes through the user-defined size dialog.
delvo printer forms "$name" --add Mine 1500x2500 --unit mm >/dev/null
delvo printer forms "$name" --add Inchy 800x1000 --unit inch >/dev/null
forms=$(delvo printer forms "$name")
echo "$forms" | grep -q "Mine  *1500 x 2500  (saved size)" || { echo "$forms"; exit 1; }
echo "$forms" | grep -q "Inchy  *2032 x 2540  (saved size)" || { echo "$forms"; exit 1; }
if delvo printer forms "$name" --add Big 9000x2500 --unit mm 2>/dev/null; then exit 1; fi
delvo printer forms "$name" --delete Mine >/dev/null
case "$(delvo printer forms "$name")" in *"Mine"*) exit 1 ;; esac
if delvo printer forms "$name" --delete Mine 2>/dev/null; then exit 1; fi
echo ok
