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
# Node and npm for the site's browser check; a machine that has them already (whatever their
# source) keeps its own.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then web_pkgs+=(nodejs npm); fi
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

# A machine whose kernel runs no 32-bit code runs the 32-bit product's Wine tests through
# qemu-i386 (scripts/wine-env.sh). Debian 12's own qemu-user is too old for Wine; the static
# qemu-i386 of qemu-user 10 from bookworm-backports is fetched into /opt/talvo/qemu-user through
# the mirror of the machine's own apt sources, with a private list (scripts/backports.sh), so the
# machine's apt sources stay as they are, and nothing is registered with the kernel here (the
# tests do that inside a namespace of their own).
qemu_dir=/opt/talvo/qemu-user
qemu_ok() {
  "$qemu_dir/qemu-i386" --version 2>/dev/null | grep -Eq 'version (1[0-9]|[2-9][0-9])\.'
}
if ! timeout 60 /usr/lib/wine/wine --version >/dev/null 2>&1 && ! qemu_ok; then
  echo "setup: fetching qemu-i386 (qemu-user 10, bookworm-backports) into $qemu_dir"
  # shellcheck source=scripts/backports.sh
  source "$(dirname "$0")/backports.sh"
  work=$(mktemp -d)
  if fetch_backport qemu-user bookworm "$work"; then
    $SUDO mkdir -p "$qemu_dir"
    $SUDO install -m 0755 "$work/x/usr/bin/qemu-i386" "$qemu_dir/qemu-i386"
  fi
  rm -rf "$work"
  qemu_ok || echo "setup: no qemu-i386 of qemu-user 10; the Wine tests will run the 64-bit build"
fi

# The site's browser check (dodozed/html/tests/browser): puppeteer-core, which drives the
# system's Chromium (no browser of its own is fetched), and axe-core, from the machine's own npm
# configuration into /opt/talvo/webcheck; installed again only when the package list changes.
web_src=$(cd "$(dirname "$0")/../dodozed/html/tests/browser" && pwd)
web_dir=/opt/talvo/webcheck
if ! cmp -s "$web_src/package-lock.json" "$web_dir/package-lock.json" || [ ! -d "$web_dir/node_modules/puppeteer-core" ] ||
   [ ! -d "$web_dir/node_modules/axe-core" ]; then
  echo "setup: installing the browser check's npm packages into $web_dir"
  $SUDO mkdir -p "$web_dir"
  $SUDO cp "$web_src/package.json" "$web_src/package-lock.json" "$web_dir/"
  (cd "$web_dir" && $SUDO env PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --legacy-peer-deps)
fi
