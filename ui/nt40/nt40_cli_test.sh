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
echo ok
