#!/bin/sh
# delvo printer settings on a Windows 2000 printer: every value set on its
# control of the document sheet's pages, the pages' questions answered by
# --yes or --no, the result stored as the printer's devmode.
set -eu
. "$(dirname "$0")/../../tools/cli_test_setup.sh"
cli_test_setup w2k-settings "$1"
own_driver_dir
delvo printer add Office --model "Norva Delvo-A Advanced" --driver win2000 >/dev/null
expect() {   # expect TEXT OUTPUT
    case "$2" in *"$1"*) ;; *) echo "expected: $1"; echo "$2"; exit 1 ;; esac
}
out=$(delvo printer settings Office --set nup=2 --set collate=on --set output-tray=302 --set manual-feed=on \
      --set rotate=on --set watermark=Draft --set copies=2)
expect "2 copies, portrait" "$out"
expect "collate on" "$out"
expect "layout: tray 302, nup 2, zoom off, rotate on, staple off, watermark 2" "$out"
expect "manual feed on" "$out"
# Kept by the printer: the next run starts from them.
out=$(delvo printer settings Office --set nup=1 --set watermark=off)
expect "layout: tray 302, nup off, zoom off, rotate on, staple off, watermark off" "$out"
# A5 is printed on both sides only fitted onto A4; leaving the fit asks to switch duplex off.
delvo printer settings Office --set paper=A5 --set output-paper=A4 --set duplex=long >/dev/null
if out=$(delvo printer settings Office --set zoom=off --no 2>&1); then echo "zoom left on A5 with duplex"; exit 1; fi
expect "zoom was refused with these settings" "$out"
out=$(delvo printer settings Office --set zoom=off --yes)
expect "A5 148 x 210 mm, 2 copies, portrait, source Upper Cassette, duplex none" "$out"
expect "zoom off" "$out"
# What the model lacks, and values no control takes, are refused with the reason.
for bad in "staple=on:does not staple" "output-tray=999:no output-tray '999'" "offset-stacking=on:not offered" \
           "resolution=450:resolution 450 dpi is not offered"; do
    if out=$(delvo printer settings Office --set "${bad%%:*}" 2>&1); then echo "accepted: ${bad%%:*}"; exit 1; fi
    expect "${bad#*:}" "$out"
done
out=$(delvo printer settings Office --set resolution=300)
expect ", 300 dpi" "$out"
echo ok
