#!/bin/sh
# delvo printer dd: single settings of a printer's default job read and
# changed through the device-data interface of either generation.
set -eu
. "$(dirname "$0")/../../tools/cli_test_setup.sh"
cli_test_setup dd-cli "$1"
expect() {   # expect TEXT OUTPUT
    case "$2" in *"$1"*) ;; *) echo "missing: $1"; echo "$2"; exit 1 ;; esac
}
delvo printer add New --model "Norva Delvo-A Advanced" --driver win2000 >/dev/null
delvo printer add Old --model "Norva Delvo-B Advanced" >/dev/null
# The NT interface needs the printer's stored device property; the printer
# sheet stores it.
if out=$(delvo printer dd Old get Copies); then echo "no property, yet done"; exit 1; fi
expect "result: -7" "$out"
delvo printer properties Old </dev/null >/dev/null
for p in New Old; do
    out=$(delvo printer dd $p set Copies 3)
    expect "result: 0 (done)" "$out"
    out=$(delvo printer dd $p get 10)
    expect "result: 0 (done)" "$out"
    expect "3" "$out"
    # Unknown items answer -1 and fail the command.
    if out=$(delvo printer dd $p get 11); then echo "item 11 accepted on $p"; exit 1; fi
    expect "result: -1 (no such item)" "$out"
done
# Stored: the next command sees the change.
out=$(delvo printer show New)
expect "3 copies" "$out"
# A record item of the later generation: A5 by its paper code, then read back.
out=$(delvo printer dd New set PaperSize 0,0,11)
expect "result: 0 (done)" "$out"
out=$(delvo printer dd New get PaperSize)
expect "1480,2100,11" "$out"
# A refusal changes nothing: the tray code 4 names no tray of Delvo-A.
if out=$(delvo printer dd New set OutputTray 4,0); then echo "tray 4 accepted"; exit 1; fi
expect "result: -2 (bad argument or value)" "$out"
out=$(delvo printer dd New get Orient)
expect "1" "$out"
if delvo printer dd Nobody get Copies 2>/dev/null; then exit 1; fi
# The printer sheet of the later generation: a paper for source 1 and a substitution.
out=$(delvo printer properties New --set source.1=A5 --subst "Times New Roman=Dutch801 SWM")
expect "source 1: " "$out"
expect "A5" "$out"
out=$(delvo printer show New)
expect "NVTTSTable" "$out"
if delvo printer dd New get 2>/dev/null; then exit 1; fi
echo ok
