#!/usr/bin/env bash
# Runs one Windows test program under Wine (prefix, display and loader come from
# scripts/test.sh) and passes its exit code on. Usage: run-exe.sh PROGRAM.exe [ARGS...]
set -euo pipefail
exe=$1
shift
exec timeout 240 "${TALVO_WINE:-wine}" "$exe" "$@"
