#!/bin/sh
# The Windows 2000 dialogs from the command line: the installed options
# entered by hand and read from a simulated printer (over the channel
# library, for a printer a status monitor serves), the printer panel of a
# model without one, the watermark store and dialog, saved paper sizes.
set -eu
. "$(dirname "$0")/../../tools/cli_test_setup.sh"
cli_test_setup w2k-dialogs "$1"
own_driver_dir
# The system folder of the C: drive holds the channel library; the
# driver's message window is found by its title among this test's windows only.
export DELVO_C_DRIVE="$work/c"
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"
# The printer reports 32 MB, a duplex unit and a hard disk; it reads its
# state file anew for every request.
cat > "$work/state" <<STATE
model=Delvo-B
memory=32
duplex=1
hard-disk=1
STATE
start_printer_sim --state-file "$work/state" --seconds 30
delvo printer add Office --model "Norva Delvo-B Advanced" --driver win2000 --port "127.0.0.1:$port" >/dev/null

# By hand: the values stay for the next showing of the dialog.
delvo printer options Office --set memory=20480 --set duplex-unit=on | grep -q "memory 20480 KB, duplex unit on"
delvo printer options Office --set hdd=off | grep -q "memory 20480 KB, duplex unit on, hard-disk unit off"
if delvo printer options Office --set memory=3 2>/dev/null; then exit 1; fi

# The channel library missing from the system folder, then no status
# monitor serving the printer: nothing to read over.
out=$(delvo printer options Office --detect 2>&1) && exit 1
case "$out" in *"channel library is not in the system folder"*) ;; *) echo "$out"; exit 1 ;; esac
mkdir -p "$work/c/WINDOWS/system32"
ln -s "$DELVO_DRIVER_DIR/VODAR.dll" "$work/c/WINDOWS/system32/VODAR.DLL"
out=$(delvo printer options Office --detect 2>&1) && exit 1
case "$out" in *"no channel"*) ;; *) echo "$out"; exit 1 ;; esac
echo "Office=info.txt,monitor.exe,prefs.exe,start.exe,setup.exe" > "$DELVO_DRIVER_DIR/N_SEST32.TXT"

out=$(delvo printer options Office --detect)
for expect in "read from the printer" "32768" "Duplex unit" "Installed"; do
    case "$out" in *"$expect"*) ;; *) echo "missing: $expect"; echo "$out"; exit 1 ;; esac
done
# Entering by hand switches the automatic update off first.
delvo printer options Office --set hdd=on | grep -q "hard-disk unit on (automatic update switched off)"
delvo printer options Office --set hdd=off | grep -q "hard-disk unit off$"

# An NT printer reads no options.
delvo printer add Old --model "Norva Delvo-A Advanced" >/dev/null
if delvo printer options Old --detect 2>/dev/null; then exit 1; fi

# This model has no panel: nothing is sent.
out=$(delvo printer panel Office --execute 2>&1) && exit 1
case "$out" in *"no panel settings"*) ;; *) echo "$out"; exit 1 ;; esac
[ "$(ls "$work/jobs" | grep -c '^job-' || true)" -eq 0 ]
# The high-end model has one: its settings go out as one raw job of job lines.
delvo printer add Big --model "Norva Delvo-D Advanced" --driver win2000 --port "127.0.0.1:$port" >/dev/null
delvo printer panel Big --execute | grep -q "panel settings sent"
wait_for_jobs 1
job="$work/jobs/$(ls "$work/jobs" | grep '^job-' | head -n 1)"
grep -q "^@KWL DE ST=EN MS=A4" "$job"
grep -q "^@KWL PR EXEC" "$job"

# The printer's watermark store: the shipped records, the chosen one marked.
list=$(delvo watermark list --printer Office)
for expect in "-   1  Confidential             built-in text   CONFIDENTIAL" \
              "    4  Draft (bitmap)           built-in bitmap (picture 2 of the driver)" "Office: watermark off"; do
    case "$list" in *"$expect"*) ;; *) echo "missing: $expect"; echo "$list"; exit 1 ;; esac
done
# A watermark of the user's own from the one shown (the built-in text):
# chosen, with its text; previewed; removed again.
delvo watermark save Mine --printer Office | grep -q "watermark 'Mine' saved"
delvo watermark list --printer Office | grep -q "^-   7  Mine  *own      text   CONFIDENTIAL$"
delvo watermark preview --printer Office --out "$work/preview.png" >/dev/null
[ "$(head -c 4 "$work/preview.png" | tail -c 3)" = "PNG" ]
delvo watermark delete Mine --printer Office >/dev/null
if delvo watermark list --printer Office | grep -q Mine; then exit 1; fi
if delvo watermark delete Confidential --printer Office 2>/dev/null; then exit 1; fi

# Saved paper sizes through the user-defined paper size dialog.
delvo printer forms Office --add Mine 1500x2500 --unit mm >/dev/null
delvo printer forms Office | grep -q "Mine  *1500 x 2500  (saved size)"
if delvo printer forms Office --add Big 9000x2500 --unit mm 2>/dev/null; then exit 1; fi
delvo printer forms Office --delete Mine >/dev/null
if delvo printer forms Office | grep -q Mine; then exit 1; fi

# Another model answering: the driver's message (closed as a person would), nothing read.
sed -i 's/model=Delvo-B/model=Delvo-X/' "$work/state"
out=$(delvo printer options Office --detect 2>&1) && exit 1
case "$out" in *"did not report its options"*) ;; *) echo "$out"; exit 1 ;; esac

echo ok
