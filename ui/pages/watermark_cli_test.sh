#!/bin/sh
# delvo watermark list|save|delete|preview and delvo printer settings
# --watermark: the NT 3.51 Watermark dialog worked from the command line,
# the store in a driver directory of the test's own, and a job printed with
# the watermark chosen.
set -eu
. "$(dirname "$0")/../../tools/cli_test_setup.sh"
cli_test_setup watermark-cli "$1"
# The store's files are copied: saving writes the user file beside them.
own_driver_dir '*.BMP'
fail() { echo "FAILED: $*"; cat "$work/out" "$work/err" 2>/dev/null; exit 1; }
delvo printer add Mark --model "Norva Delvo-A Advanced" --port "FILE:$work/job.prn" >/dev/null

delvo watermark list --printer Mark >"$work/out" || fail "list"
grep -q "Confidential *built-in text" "$work/out" || fail "the fallback text watermark is listed"
grep -q "Draft stamp *built-in bitmap NVWMK01.BMP" "$work/out" || fail "the built-in bitmap is listed"
grep -q "Template" "$work/out" && fail "the template is never listed"

delvo printer settings Mark --watermark Confidential --set watermark.angle=30 --set watermark.location=center \
    --set watermark.size=60 --set watermark.first-page-only=on >"$work/out" 2>"$work/err" || fail "settings"
delvo watermark list --printer Mark >"$work/out"
grep -q '^\* *1  Confidential' "$work/out" || fail "the watermark is on and chosen"

# Refused values store nothing and say why.
if delvo printer settings Mark --set watermark.angle=200 >"$work/out" 2>"$work/err"; then fail "angle 200 refused"; fi
grep -q "from -180 to 180" "$work/err" || fail "the angle's range is named"
if delvo printer settings Mark --set watermark.bitmap="$work/none.bmp" >"$work/out" 2>"$work/err"; then
    fail "a missing bitmap refused"
fi

# A name of the user's own, then gone again.
delvo watermark save Quarterly --printer Mark >"$work/out" 2>"$work/err" || fail "save"
delvo watermark list --printer Mark >"$work/out"
grep -q '^\* *3  Quarterly *own *text *Confidential' "$work/out" || fail "saved under the new name, switched to"
delvo watermark delete Quarterly --printer Mark >"$work/out" 2>"$work/err" || fail "delete"
delvo watermark list --printer Mark >"$work/out"
grep -q Quarterly "$work/out" && fail "deleted"
grep -q '^\* *1  Confidential' "$work/out" || fail "falls back to the first built-in watermark"
if delvo watermark delete Confidential --printer Mark >"$work/out" 2>"$work/err"; then fail "built-in names stay"; fi

# A built-in text keeps its kind; a watermark of the user's own takes a
# bitmap: previewed as a picture, printed as a stamp.
cp "$work/driver/NVWMK01.BMP" "$work/logo.bmp"
if delvo printer settings Mark --set watermark.bitmap="$work/logo.bmp" >"$work/out" 2>"$work/err"; then
    fail "a built-in text watermark stays a text"
fi
delvo watermark save Logo --printer Mark >"$work/out" 2>"$work/err" || fail "save Logo"
delvo printer settings Mark --set watermark.bitmap="$work/logo.bmp" --set watermark.location=top-left \
    >"$work/out" 2>"$work/err" || fail "bitmap"
delvo watermark list --printer Mark >"$work/out"
grep -q "Logo *own *bitmap .*logo.bmp" "$work/out" || fail "the bitmap is kept in the store"
delvo watermark preview --printer Mark --out "$work/preview.png" >"$work/out" 2>"$work/err" || fail "preview"
[ "$(head -c 4 "$work/preview.png" | od -An -c | tr -d ' ')" = '211PNG' ] || fail "the preview is a PNG picture"
delvo print --printer Mark --out "$work/job.prn" >"$work/out" 2>"$work/err" || fail "print"
delvo decode "$work/job.prn" >"$work/out" 2>"$work/err" || fail "decode"
grep -q ";240;80;.* scrI" "$work/out" || fail "the stamp bitmap is in the job"
echo ok
