#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian 12 machine. Safe to run again:
# packages already present are left alone.
set -euo pipefail

native_pkgs=(build-essential cmake ninja-build g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev python3 git)
win_pkgs=(g++-mingw-w64-i686-posix mingw-w64-i686-dev binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 wine64
  wine wine32:i386 xvfb xauth x11-utils)
web_pkgs=(chromium)
all=("${native_pkgs[@]}" "${win_pkgs[@]}" "${web_pkgs[@]}")
# Further packages named by the deliverables, one per line.
for list in "$(dirname "$0")"/packages.d/*.txt; do
  [ -f "$list" ] || continue
  while read -r p; do [ -n "$p" ] && all+=("$p"); done < <(grep -v '^#' "$list")
done

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi

missing=()
for p in "${all[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi
