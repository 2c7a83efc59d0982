#!/bin/sh
# Installs what the builds need on a Debian 12 machine (run as root): the
# packages of the default build, for this machine's own architecture, and the
# :i386 ones of the second, 32-bit x86 configuration. Does nothing when every
# package is already there.
#
# Then it tells how this machine runs i386 programs, in exactly one line on
# standard output (apt's output goes to standard error):
#     i386 programs run natively
#     i386 programs run through qemu-i386
# The emulator (Debian's qemu-user) is installed and used where the machine
# cannot run them, or where DELVO_I386_EMULATOR names it
# (DELVO_I386_EMULATOR=qemu-i386) on a machine that could.
set -e
NATIVE="g++ cmake ninja-build pkg-config
libgtest-dev libgmock-dev libbenchmark-dev
libsqlite3-dev libfreetype-dev libcairo2-dev libtiff-dev libfontconfig-dev libzbar-dev
fonts-liberation fonts-urw-base35 fonts-dejavu-core
clang libclang-rt-14-dev"
# An x86 machine compiles for i386 with -m32, any other with the cross compiler.
if [ "$(dpkg --print-architecture)" = amd64 ]; then
    I386_COMPILER=g++-multilib
    I386_CC="gcc -m32"
else
    I386_COMPILER=g++-i686-linux-gnu
    I386_CC=i686-linux-gnu-gcc
fi
I386="$I386_COMPILER libc6-dev:i386 libstdc++-12-dev:i386
libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386
libsqlite3-dev:i386 libfreetype-dev:i386 libcairo2-dev:i386 libtiff-dev:i386 libfontconfig-dev:i386"

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
UPDATED=""

# Installs those of the packages that are not installed yet.
install() {
    missing=""
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $p"
        fi
    done
    [ -z "$missing" ] && return 0
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        $SUDO dpkg --add-architecture i386
    fi
    if [ -z "$UPDATED" ]; then
        $SUDO apt-get update -qq >&2
        UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing >&2
}

install $NATIVE $I386

# Whether a tiny i386 program runs, started by itself or through "$@".
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
printf 'int main(void) { return sizeof(void*) == 4 ? 0 : 1; }\n' >"$WORK/probe.c"
$I386_CC -o "$WORK/probe" "$WORK/probe.c"
runs_i386() {
    "$@" "$WORK/probe" 2>/dev/null
}

EMULATOR=${DELVO_I386_EMULATOR:-}
if [ -z "$EMULATOR" ] && ! runs_i386; then
    EMULATOR=qemu-i386
fi
if [ -z "$EMULATOR" ]; then
    echo "i386 programs run natively"
    exit 0
fi
[ "$EMULATOR" = qemu-i386 ] && install qemu-user
if ! runs_i386 "$EMULATOR"; then
    echo "setup: i386 programs do not run through $EMULATOR" >&2
    exit 1
fi
echo "i386 programs run through $EMULATOR"
