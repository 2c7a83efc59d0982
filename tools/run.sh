#!/bin/sh
# Sets up the machine, builds the system for this machine (the default,
# native configuration) and runs the delvo program
# (arguments are passed on; with none it lists the models and printers,
# prints the default printer's sample page, stamped, into a file, sums it
# up and lists its images).
set -e
cd "$(dirname "$0")/.."
# The native build has no use for setup's word on i386 programs.
sh tools/setup.sh >/dev/null
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# delvo loads the drivers and stand-ins, so everything is built; ninja shows
# its progress on one line where this is a terminal.
cmake --build build -j "$(nproc)"
if [ $# -eq 0 ]; then
    ./build/bin/delvo models
    echo
    ./build/bin/delvo printer list
    echo
    out="${XDG_DATA_HOME:-${HOME:-/tmp}/.local/share}/delvo/out/sample.prn"
    mkdir -p "$(dirname "$out")"
    ./build/bin/delvo print --sample yes --stamp Draft --out "$out"
    ./build/bin/delvo decode --summary "$out"
    ./build/bin/delvo raster "$out"
else
    ./build/bin/delvo "$@"
fi
