#!/bin/sh
# delvo printer settings with the Layout, Overlay and dialog keys: each value
# is set on its control in the NT 3.51 document sheet and lands in the stored
# devmode; a value the sheet refuses is one line on stderr, a non-zero exit
# and nothing stored.
set -eu
. "$(dirname "$0")/../../tools/cli_test_setup.sh"
cli_test_setup settings-keys "$1"
# A driver directory of the test's own, with two overlay forms beside the
# engine (which finds its forms folder from its own file, so it is copied).
if [ -n "${DELVO_DRIVER_DIR:-}" ]; then
    own_driver_dir NVOVLAY.dll
    mkdir "$work/driver/NVFORMS"
    : > "$work/driver/NVFORMS/FORM0003.OVC"
    : > "$work/driver/NVFORMS/FORM0007.OVC"
fi
delvo printer add Office --model "Norva Delvo-B Advanced" >/dev/null

# Sets the keys, then expects each following text in `printer show`.
check() {
    keys="$1"
    shift
    # shellcheck disable=SC2086
    if ! delvo printer settings Office $keys >"$work/out" 2>"$work/err"; then
        echo "refused: $keys"; cat "$work/out" "$work/err"; exit 1
    fi
    show=$(delvo printer show Office)
    for expect in "$@"; do
        case "$show" in
        *"$expect"*) ;;
        *) echo "after $keys missing: $expect"; echo "$show"; exit 1 ;;
        esac
    done
}

check "--set rotate=on --set duplex=short --set duplex-margin=5,3 --set duplex-start=back --set nup=2 --set nup-frame=on" \
    "layout:       duplex, binding top, margins 5/3 mm, from back, two pages per sheet with frames, rotated by 180 degrees"
check "--set duplex=long --set nup=4 --set nup-frame=off --set rotate=off" \
    "layout:       duplex, binding left, margins 5/3 mm, from back, four pages per sheet"
check "--set orientation=landscape --set duplex=long --set duplex-start=front --set duplex-margin=0,0 --set nup=1" \
    "layout:       duplex, binding top"
check "--set orientation=portrait --set duplex=off" "layout:       simplex"
check "--set output-paper=B5" "zoom:         onto B5 182 x 257 mm, "
check "--set zoom-ratio=150" "zoom:         onto B5 182 x 257 mm, 150% typed"
check "--set zoom-ratio=auto --set zoom-position=center" ", centred"
check "--set zoom=off" "zoom:         off"
check "--set graphics.mode=graylume --set graphics.toner-save=on --set graphics.density=2" \
    "graphics:     TGX, Zentrim, toner save, density 2"
check "--set graphics.mode=halftone --set graphics.toner-save=off" "graphics:     halftone, Zentrim, density"
check "--set extended.density=4 --set extended.skip-blank=on --set extended.offset-top=1.5 --set extended.truetype=bitmap --set extended.ignore-size=on" \
    "extended:     standard, TrueType as bitmap, offsets top 1.5 left 0.0 mm, paper kind 0, print density 4, paper size ignored" \
    "skip blank pages"
check "--set extended.truetype=substitute --set extended.ignore-size=off" \
    "extended:     standard, TrueType substituted, offsets top 1.5"
check "--set extended.graphics=raster" "extended:     raster, TrueType substituted"
check "--set extended.graphics=standard" "extended:     standard"
check "--set custom-size=200x250" "paper:        User Defined Size (form 256), 200.0 x 250.0 mm"
check "--set custom-size=8.5x11in" "User Defined Size (form 256), 215.9 x 279.4 mm"
check "--set paper=A4 --set overlay=FORM0003" "form overlay: form 3"
check "--set overlay=7" "form overlay: form 7"
check "--set overlay=off" "form overlay: off"
check "--set duplex=long --set duplex-margin=4" "layout:       duplex, binding left, margins 4/0 mm"

# Refusals: a bad value, a value the printer or a dialog does not take, a
# question answered No. One line on stderr, nothing stored.
before=$(delvo printer show Office)
for keys in "--set duplex=sideways" "--set zoom-ratio=abc" "--set custom-size=99999x1" "--set custom-size=10x10" \
            "--set output-paper=Foo" "--set overlay=FORM0009" "--set staple=top" "--set extended.density=9" \
            "--set graphics.bogus=on" "--set duplex=long --set duplex-margin=999" "--set nup-frame=on" \
            "--set zoom-position=center" "--set duplex=long --set output-paper=A5 --set zoom=on" \
            "--set extended.offset-top=0.05" "--set extended.offset-left=100" "--no --set nup=booklet"; do
    # shellcheck disable=SC2086
    if delvo printer settings Office $keys >"$work/out" 2>"$work/err"; then
        echo "accepted: $keys"; exit 1
    fi
    if [ "$(wc -l < "$work/err")" -ne 1 ]; then
        echo "not one line for $keys:"; cat "$work/err"; exit 1
    fi
    grep -q "^delvo printer settings: " "$work/err"
done
[ "$(delvo printer show Office)" = "$before" ] || { echo "a refusal changed the settings"; exit 1; }
# The booklet's question answered Yes drops the margins.
check "--yes --set nup=booklet" "layout:       duplex, binding left, two-page booklet"
echo ok
