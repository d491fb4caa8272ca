#!/usr/bin/env bash
# Installs what is missing, builds Ormali and runs every test.
#   ./test.sh [--preset NAME]     (default: the normal build; asan: address and UB sanitizers)
set -euo pipefail
cd "$(dirname "$0")"
preset=default
if [ "${1:-}" = "--preset" ]; then preset="$2"; fi
scripts/setup.sh --tests --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
