#!/usr/bin/env bash
# Runs one command where the Wine programs of the tests can run: as it is, or, where
# scripts/wine-env.sh chose 32-bit Wine through qemu ("qemu32"), as the first process of a
# private user, mount and PID namespace in which qemu-i386 is registered for i386 programs
# through a binfmt_misc of its own. Nothing changes outside the namespace, and every process
# started in it (the Wine server among them) ends with the command.
#   bash scripts/wine-run.sh COMMAND [ARGS...]
set -euo pipefail
if [ -z "${TALVO_WINE_ROUTE:-}" ]; then
  source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
fi
if [ "$TALVO_WINE_ROUTE" != qemu32 ] || [ -n "${TALVO_WINE_NS_INSIDE:-}" ]; then
  exec "$@"
fi
if [ -z "${TALVO_WINE_NS_STARTED:-}" ]; then
  export TALVO_WINE_NS_STARTED=1
  exec unshare --user --map-root-user --mount --pid --fork --mount-proc --kill-child \
    bash "${BASH_SOURCE[0]}" "$@"
fi
# Inside the new namespace.
mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
# i386 ELF executables and shared objects; flag F opens the interpreter now, so it is found
# whatever the programs' own view of the file system.
magic='\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\xfc\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
echo ":talvo-i386:M::$magic:$mask:$TALVO_QEMU_I386:F" > /proc/sys/fs/binfmt_misc/register
export TALVO_WINE_NS_INSIDE=1
unset TALVO_WINE_NS_STARTED
# This shell stays the namespace's first process: it reaps orphans, and a program such as
# xvfb-run, which waits for a signal from its child, does not work as the first process.
status=0
"$@" || status=$?
exit $status
