#!/bin/sh
# An NT 4.0 printer end to end: added with the NT 4.0 driver (which sets it
# up), its user's mailbox bins set and shown, its settings and its printer
# sheet worked from the command line.
set -eu
. "$(dirname "$0")/../../tools/cli_test_setup.sh"
cli_test_setup nt40-cli "$1"
delvo printer add Four --model "Norva Delvo-A Advanced" --driver nt40 >/dev/null
show=$(delvo printer show Four)
for expect in "NVDeviceProperty             REG_BINARY    896 bytes" "SPLUserModePrinterDriver     REG_SZ        18 bytes" \
              "settings (NT 4.0 driver" "mailbox bins (this user): the printer's default"; do
    case "$show" in *"$expect"*) ;; *) echo "missing after add: $expect"; echo "$show"; exit 1 ;; esac
done
delvo printer settings Four --set mailbox=1,3 --set copies=2 >/dev/null
show=$(delvo printer show Four)
case "$show" in *"copies:       2"*) ;; *) echo "$show"; exit 1 ;; esac
case "$show" in *"mailbox bins (this user): 1, 3"*) ;; *) echo "$show"; exit 1 ;; esac
# Bins outside 1-32 are refused and change nothing.
if delvo printer settings Four --set mailbox=0 2>/dev/null; then exit 1; fi
if delvo printer settings Four --set mailbox=33 2>/dev/null; then exit 1; fi
case "$(delvo printer show Four)" in *"mailbox bins (this user): 1, 3"*) ;; *) exit 1 ;; esac
# The printer sheet through the property-sheet host, OK pressed.
delvo printer properties Four >/dev/null
# An NT 3.51 printer has no user mailbox line.
delvo printer add Three --model "Norva Delvo-A Advanced" >/dev/null
case "$(delvo printer show Three)" in *"mailbox bins"*) exit 1 ;; *) ;; esac
# A printer of the newer status monitor's model: adding it starts the
# monitor's set-up with the information file and then the update program
# (both the recording stand-ins; the information library serves it).
own_driver_dir
printf '*=info.ini,nvmonprog,nvmonprog,nvmonprog,nvmonprog\n' > "$work/driver/N_SEST32.TXT"
export DELVO_MONITOR_LOG="$work/monitor.log"
delvo printer add Five --model "Norva Delvo-C Advanced" --driver nt40 >/dev/null
for _ in $(seq 1 50); do
    [ "$(wc -l < "$work/monitor.log" 2>/dev/null || echo 0)" -ge 2 ] && break
    sleep 0.1
done
# The set-up program gets /F:"<file>" holding /I:"<driver dir>\info.ini" and CR LF.
grep -q 'program=nvmonprog arg=/F:.* file=/I:"[^ ]*info\.ini"\\x0D\\x0A$' "$work/monitor.log" ||
    { echo "set-up:"; cat "$work/monitor.log"; exit 1; }
grep -qx 'program=NVUPDATE.EXE arg=/PFive arg=/S' "$work/monitor.log" ||
    { echo "update:"; cat "$work/monitor.log"; exit 1; }
echo ok
