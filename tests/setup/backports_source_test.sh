#!/usr/bin/env bash
# The mirror of the backports source is taken from the machine's own apt sources: sample source
# folders in both formats (one line per source, and deb822 stanzas), each case with the stanza
# expected or none. Nothing is downloaded.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
source "$src/scripts/backports.sh"
tmp=$(mktemp -d /tmp/backports-source.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
failed=0

# check NAME EXPECTED FILE CONTENT [FILE CONTENT ...]: the files (under an apt folder of their
# own) give EXPECTED, the stanza printed; EXPECTED "none" means no source is found.
check() {
  local name=$1 expected=$2 dir=$tmp/$1 out rc=0
  shift 2
  mkdir -p "$dir/sources.list.d"
  while [ $# -gt 0 ]; do
    printf '%s' "$2" >"$dir/$1"
    shift 2
  done
  out=$(backports_source bookworm "$dir") || rc=$?
  if [ "$expected" = none ]; then
    if [ $rc = 0 ] || [ -n "$out" ]; then
      echo "FAIL $name: expected no source, got:"; echo "$out"; failed=1
    fi
  elif [ $rc != 0 ] || [ "$out" != "$expected" ]; then
    echo "FAIL $name (exit $rc):"; echo "$out"; echo "--- expected:"; echo "$expected"; failed=1
  fi
}

stanza() {  # URIS [SIGNED-BY]: the stanza expected (an inline key begins with its line break)
  printf 'Types: deb\nURIs: %s\nSuites: bookworm-backports\nComponents: main' "$1"
  [ $# -lt 2 ] || case $2 in
    $'\n'*) printf '\nSigned-By:%s' "$2" ;;
    *) printf '\nSigned-By: %s' "$2" ;;
  esac
}
key=/usr/share/keyrings/debian-archive-keyring.gpg

check deb822-default "$(stanza http://apt.example/debian $key)" sources.list.d/debian.sources "\
Types: deb
# a comment inside the stanza
URIs: http://apt.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: $key

Types: deb
URIs: http://apt.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: $key
"

# Security first, a disabled stanza, one without main, a source-only one: the fifth serves.
check deb822-skips "$(stanza 'file:/srv/mirror/debian http://apt.example/debian')" sources.list.d/a.sources "\
Types: deb
URIs: http://apt.example/debian-security
Suites: bookworm-security
Components: main

Types: deb
URIs: http://disabled.example/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb
URIs: http://contrib.example/debian
Suites: bookworm
Components: contrib non-free

Types: deb-src
URIs: http://source.example/debian
Suites: bookworm
Components: main

types: deb deb-src
uris: cdrom:[Debian_12]/ file:/srv/mirror/debian
  http://apt.example/debian
suites: bookworm
components: contrib main
"

# An inline key keeps its lines; a last stanza needs no blank line behind it.
check deb822-inline-key "$(stanza mirror+file:/etc/apt/mirrors/debian.list '
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 bWFkZSB1cCBmb3IgYSB0ZXN0
 -----END PGP PUBLIC KEY BLOCK-----')" sources.list.d/debian.sources "\
Types: deb
URIs: mirror+file:/etc/apt/mirrors/debian.list
Suites: bookworm
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 bWFkZSB1cCBmb3IgYSB0ZXN0
 -----END PGP PUBLIC KEY BLOCK-----"

check one-line-plain "$(stanza http://apt.example/debian)" sources.list "\
# deb http://commented.example/debian bookworm main
deb-src http://source.example/debian bookworm main
deb http://apt.example/debian-security bookworm-security main
deb http://updates.example/debian bookworm-updates main
deb http://contrib.example/debian bookworm contrib  # main in a comment
	deb   http://apt.example/debian   bookworm   main contrib   # the mirror
"

check one-line-options "$(stanza http://apt.example/debian '/etc/apt/keyrings/a.gpg /etc/apt/keyrings/b.gpg')" \
  sources.list "\
deb [ arch=amd64 signed-by=/etc/apt/keyrings/a.gpg,/etc/apt/keyrings/b.gpg ] http://apt.example/debian bookworm main
deb [arch=amd64] http://later.example/debian bookworm main
"

check one-line-bracket-glued "$(stanza https://apt.example/debian $key)" sources.list.d/debian.list "\
deb [signed-by=$key] https://apt.example/debian bookworm main
"

# sources.list comes before the parts; parts in C order; other extensions are not read.
check order "$(stanza http://first.example/debian)" \
  sources.list "deb http://first.example/debian bookworm main
" \
  sources.list.d/B.sources "Types: deb
URIs: http://second.example/debian
Suites: bookworm
Components: main
" \
  sources.list.d/a.list.disabled "deb http://ignored.example/debian bookworm main
"
check parts-in-c-order "$(stanza http://upper.example/debian)" \
  sources.list.d/b.list "deb http://lower.example/debian bookworm main
" \
  sources.list.d/B.sources "Types: deb
URIs: http://upper.example/debian
Suites: bookworm
Components: main
" \
  sources.list.d/a.save "deb http://ignored.example/debian bookworm main
"

check other-release none sources.list.d/debian.sources "\
Types: deb
URIs: http://apt.example/debian
Suites: trixie
Components: main
"
check nothing none

[ $failed = 0 ] && echo "backports source: all cases pass"
exit $failed
