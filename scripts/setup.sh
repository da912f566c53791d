#!/usr/bin/env bash
# Installs everything the project needs from Debian's packages. Safe to run again: it skips
# the package step when every package is already there.
set -euo pipefail

want_i386=(libsndfile1-dev:i386)
want=(g++ g++-multilib cmake ninja-build make googletest pkg-config
      fonts-dejavu-core libstb-dev espeak-ng sox
      g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386 file)

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi

missing=()
for p in "${want[@]}" "${want_i386[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
