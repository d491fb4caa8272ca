#!/usr/bin/env bash
# Installs what is missing, builds Ormali and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
# The program looks for its help file in its current directory.
cd build/app
exec ./ormali
