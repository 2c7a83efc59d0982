#!/bin/sh
# Sets up the machine, builds the system and runs the delvo program
# (arguments are passed on; with none it lists the models and printers).
set -e
cd "$(dirname "$0")/.."
sh tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target delvo >/dev/null
if [ $# -eq 0 ]; then
    ./build/bin/delvo models
    ./build/bin/delvo printer list
else
    ./build/bin/delvo "$@"
fi
