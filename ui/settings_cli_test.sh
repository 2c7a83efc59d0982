#!/bin/sh
# delvo printer settings end to end: a person configures a printer from the
# command line and the stored devmode carries the settings.
set -eu
. "$(dirname "$0")/../tools/cli_test_setup.sh"
cli_test_setup settings-cli "$1"
delvo printer add Office --model "Norva Delvo-B Advanced" >/dev/null
delvo printer settings Office --set paper=A3 --set copies=2 --set orientation=landscape \
    --set duplex=long --set resolution=300 >/dev/null
show=$(delvo printer show Office)
for expect in "A3 297 x 420 mm (form 8)" "orientation:  landscape" "copies:       2" "300 dpi (code -3)" \
              "layout:       duplex"; do
    case "$show" in
    *"$expect"*) ;;
    *) echo "missing after settings: $expect"; echo "$show"; exit 1 ;;
    esac
done
# A second run changes one setting and keeps the others.
delvo printer settings Office --set copies=5 >/dev/null
show=$(delvo printer show Office)
case "$show" in *"copies:       5"*"300 dpi"*) ;; *) echo "$show"; exit 1 ;; esac
case "$show" in *"A3 297 x 420 mm (form 8)"*) ;; *) echo "$show"; exit 1 ;; esac
# Refusals: unknown paper, unknown key, missing printer; nothing is changed.
if delvo printer settings Office --set paper=Foo 2>/dev/null; then exit 1; fi
if delvo printer settings Office --set colour=red 2>/dev/null; then exit 1; fi
if delvo printer settings Nobody --set copies=1 2>/dev/null; then exit 1; fi
delvo printer show Office | grep -q "copies:       5"
# The printer sheet: a paper for the first source, a substitution dropped, the status sheet.
delvo printer add Lab --model "Norva Delvo-A Advanced" --port "FILE:$work/lab.prn" >/dev/null
delvo printer properties Lab --set source.1=A5 --subst Arial=none --status-sheet >/dev/null
delvo printer show Lab | grep -q "(4): A5 148 x 210 mm"
printf '\033\001@KWL \n@KWL PRINT STATUSSHEET\n\033\001@KWL \n@KWL EJ \n\033\001@KWL \n' > "$work/expected"
cmp "$work/lab.prn" "$work/expected"
if delvo printer properties Lab --set source.9=A5 2>/dev/null; then exit 1; fi
delvo printer forms Lab | grep -q "A5 148 x 210 mm"
echo ok
