#!/bin/sh
# Installs what the build needs on a Debian 12 machine (run as root).
# Does nothing when every package is already there.
set -e
PKGS="g++ g++-multilib cmake ninja-build pkg-config
libc6-dev:i386 libstdc++-12-dev:i386
libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386
libsqlite3-dev:i386 libfreetype-dev:i386 libcairo2-dev:i386 libtiff-dev:i386 libfontconfig-dev:i386
fonts-liberation fonts-urw-base35 fonts-dejavu-core
clang libclang-rt-14-dev"

missing=""
for p in $PKGS; do
    if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
