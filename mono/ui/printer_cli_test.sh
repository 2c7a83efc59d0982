#!/bin/sh
# A Windows 2000 printer from the command line: added with the later
# driver set, shown, configured and asked for its capabilities through uimono.
set -eu
. "$(dirname "$0")/../../tools/cli_test_setup.sh"
cli_test_setup w2k-cli "$1"
delvo printer add Office --model "Norva Delvo-A Advanced" --driver win2000 >/dev/null
show=$(delvo printer show Office)
for expect in "NVDeviceProperty             REG_BINARY    853 bytes" "SPLUserModePrinterDriver" \
              "settings: paper A4 210 x 297 mm (form 9), 1 copy, portrait"; do
    case "$show" in *"$expect"*) ;; *) echo "missing after add: $expect"; echo "$show"; exit 1 ;; esac
done
out=$(delvo printer settings Office --set paper=A5 --set copies=3 --set orientation=landscape --set duplex=long)
case "$out" in *"A5 148 x 210 mm, 3 copies, landscape"*"duplex long"*) ;; *) echo "$out"; exit 1 ;; esac
show=$(delvo printer show Office)
case "$show" in *"(form 11), 3 copies, landscape"*) ;; *) echo "$show"; exit 1 ;; esac
caps=$(delvo printer caps Office)
for expect in "devmode: 220 + 560 bytes, spec version 0x401, driver version 0x200" "copies: up to 999, duplex: yes" \
              "256  User Defined Size" "    9  A4 210 x 297 mm"; do
    case "$caps" in *"$expect"*) ;; *) echo "missing in caps: $expect"; echo "$caps"; exit 1 ;; esac
done
if delvo printer add Other --model "Norva Delvo-A Advanced" --driver win95 2>/dev/null; then exit 1; fi
if delvo printer caps Nobody 2>/dev/null; then exit 1; fi
echo ok
