#!/usr/bin/env bash
# Gives Wine a home of its own inside the throwaway prefix. Wine links the prefix's Desktop,
# Documents and the like to $HOME and sends Recycle Bin deletes into the trash under
# $XDG_DATA_HOME; neither may ever be the machine user's.
#   source tests/wine/isolated.sh          (before the prefix is booted: sets the variables)
#   bash tests/wine/isolated.sh CMD ARGS   (runs one test command with them)
# A prefix whose links already lead out of it (booted with another home) is refused.
set -euo pipefail
: "${WINEPREFIX:?a Wine test needs a throwaway WINEPREFIX}"
if [ "$WINEPREFIX" = "${TALVO_REAL_HOME:-$HOME}/.wine" ]; then
  echo "isolated.sh: refusing the user's own Wine prefix $WINEPREFIX" >&2
  exit 1
fi
export TALVO_REAL_HOME=${TALVO_REAL_HOME:-$HOME}
export HOME=$WINEPREFIX/home
export XDG_DATA_HOME=$HOME/.local/share XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
if [ -d "$WINEPREFIX/drive_c/users" ]; then
  prefix_real=$(readlink -f "$WINEPREFIX")
  while IFS= read -r link; do
    case "$(readlink -f "$link")" in
      "$prefix_real"/*) ;;
      *) echo "isolated.sh: $link leads out of the prefix; boot the prefix with this script sourced" >&2
         exit 1 ;;
    esac
  done < <(find "$WINEPREFIX/drive_c/users" -maxdepth 2 -type l)
fi
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  exec "$@"
fi
