# Sourced by the test scripts: chooses how Windows programs run here.
# A machine whose kernel runs 32-bit code runs the 32-bit product under 32-bit Wine. A machine
# that runs no 32-bit code (some virtual machines) runs the 64-bit build of the same sources
# under 64-bit Wine. Exports: TALVO_WINE_TREE (win32 or win64), TALVO_WINE (the loader),
# WINEARCH, WINELOADER, WINESERVER.
if [ -x /usr/lib/wine/wine ] && timeout 60 /usr/lib/wine/wine --version >/dev/null 2>&1; then
  export TALVO_WINE_TREE=win32 WINEARCH=win32
  export TALVO_WINE=/usr/lib/wine/wine WINELOADER=/usr/lib/wine/wine WINESERVER=/usr/lib/wine/wineserver32
else
  export TALVO_WINE_TREE=win64 WINEARCH=win64
  export TALVO_WINE=/usr/lib/wine/wine64 WINELOADER=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
fi
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
