# Sourced by the test scripts: chooses how Windows programs run here, in this order:
# 1. the machine runs 32-bit code: the 32-bit product under 32-bit Wine ("native32");
# 2. it does not, but a qemu-i386 of qemu-user 10 or later is at hand (scripts/setup.sh puts
#    one into /opt/talvo/qemu-user): the 32-bit product under 32-bit Wine, every i386 program
#    run by qemu-i386 ("qemu32"); commands that start Wine programs then run through
#    scripts/wine-run.sh, which registers qemu-i386 inside a private user namespace only;
# 3. else the 64-bit build of the same sources under 64-bit Wine ("win64").
# TALVO_WINE_ROUTE=win64 set before sourcing asks for the third route on any machine (the
# 64-bit build as a second opinion on pointer-size faults).
# Prints its choice on standard error. Exports: TALVO_WINE_ROUTE, TALVO_WINE_TREE (win32 or
# win64), TALVO_WINE (the loader), WINEARCH, WINELOADER, WINESERVER, TALVO_QEMU_I386.
export TALVO_QEMU_I386=${TALVO_QEMU_I386:-/opt/talvo/qemu-user/qemu-i386}
talvo_run="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-run.sh"
if [ "${TALVO_WINE_ROUTE:-}" = win64 ]; then
  export TALVO_WINE_ROUTE=win64 TALVO_WINE_TREE=win64 WINEARCH=win64
  export TALVO_WINE=/usr/lib/wine/wine64 WINELOADER=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
  echo "wine-env: Wine tests run the 64-bit build under 64-bit Wine (asked for)" >&2
elif [ -x /usr/lib/wine/wine ] && timeout 60 /usr/lib/wine/wine --version >/dev/null 2>&1; then
  export TALVO_WINE_ROUTE=native32 TALVO_WINE_TREE=win32 WINEARCH=win32
  export TALVO_WINE=/usr/lib/wine/wine WINELOADER=/usr/lib/wine/wine WINESERVER=/usr/lib/wine/wineserver32
  echo "wine-env: Wine tests run the 32-bit product under 32-bit Wine" >&2
elif [ -x /usr/lib/wine/wine ] && [ -x "$TALVO_QEMU_I386" ] &&
     TALVO_WINE_ROUTE=qemu32 timeout 60 bash "$talvo_run" /usr/lib/wine/wine --version >/dev/null 2>&1; then
  # The Wine server stays a native program; only the Windows side runs under qemu.
  export TALVO_WINE_ROUTE=qemu32 TALVO_WINE_TREE=win32 WINEARCH=win32
  export TALVO_WINE=/usr/lib/wine/wine WINELOADER=/usr/lib/wine/wine WINESERVER=/usr/lib/wine/wineserver64
  echo "wine-env: Wine tests run the 32-bit product under 32-bit Wine through qemu-i386" \
       "(this machine runs no 32-bit code; qemu is registered in a private user namespace only)" >&2
else
  export TALVO_WINE_ROUTE=win64 TALVO_WINE_TREE=win64 WINEARCH=win64
  export TALVO_WINE=/usr/lib/wine/wine64 WINELOADER=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
  echo "wine-env: Wine tests run the 64-bit build under 64-bit Wine" \
       "(this machine runs no 32-bit code and has no qemu-i386 of qemu-user 10)" >&2
fi
unset talvo_run
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
