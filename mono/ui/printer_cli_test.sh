#!/bin/sh
# A Windows 2000 printer from the command line: added with the later
# driver set, shown, configured and asked for its capabilities through uimono.
set -eu
. "$(dirname "$0")/../../tools/cli_test_setup.sh"
cli_test_setup w2k-cli "$1"
own_driver_dir
master="$work/driver/NVTG500.DAT"
rm -f "$master"
# The first Windows 2000 printer installs the watermark master file; an NT printer does not.
delvo printer add Older --model "Norva Delvo-A Advanced" >/dev/null
[ ! -e "$master" ] || { echo "an NT printer wrote the Windows 2000 master file"; exit 1; }
delvo printer add Office --model "Norva Delvo-A Advanced" --driver win2000 >/dev/null
for mark in Template Confidential Draft "Confidential (bitmap)" "Seal (bitmap)"; do
    grep -a -q "$mark" "$master" || { echo "master file without $mark"; exit 1; }
done
show=$(delvo printer show Office)
for expect in "NVDeviceProperty             REG_BINARY    853 bytes" "SPLUserModePrinterDriver" \
              "settings: paper A4 210 x 297 mm (form 9), 1 copy, portrait"; do
    case "$show" in *"$expect"*) ;; *) echo "missing after add: $expect"; echo "$show"; exit 1 ;; esac
done
# The settings go through the document sheet's pages: A5 cannot be printed on both sides on this model.
if delvo printer settings Office --set paper=A5 --set duplex=long >/dev/null 2>&1; then
    echo "duplex accepted for A5"; exit 1
fi
out=$(delvo printer settings Office --set paper=A5 --set copies=3 --set orientation=landscape)
case "$out" in *"A5 148 x 210 mm, 3 copies, landscape"*) ;; *) echo "$out"; exit 1 ;; esac
show=$(delvo printer show Office)
case "$show" in *"(form 11), 3 copies, landscape"*) ;; *) echo "$show"; exit 1 ;; esac
out=$(delvo printer settings Office --set paper=A4 --set duplex=long)
case "$out" in *"A4 210 x 297 mm, 3 copies, landscape"*"duplex long"*) ;; *) echo "$out"; exit 1 ;; esac
# A master file in place is kept.
printf 'kept' > "$master"
delvo printer add High --model "Norva Delvo-D Advanced" --driver win2000 >/dev/null
[ "$(cat "$master")" = kept ] || { echo "the master file was written over"; exit 1; }
if delvo printer add Old --model "Norva Delvo-D Advanced" --driver nt40 2>/dev/null; then
    echo "the high-end model added with an NT driver"; exit 1
fi
caps=$(delvo printer caps Office)
for expect in "devmode: 220 + 560 bytes, spec version 0x401, driver version 0x200" "copies: up to 999, duplex: yes" \
              "256  User Defined Size" "    9  A4 210 x 297 mm"; do
    case "$caps" in *"$expect"*) ;; *) echo "missing in caps: $expect"; echo "$caps"; exit 1 ;; esac
done
if delvo printer add Other --model "Norva Delvo-A Advanced" --driver win95 2>/dev/null; then exit 1; fi
if delvo printer caps Nobody 2>/dev/null; then exit 1; fi
echo ok
