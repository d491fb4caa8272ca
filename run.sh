#!/usr/bin/env bash
# Installs what is missing, builds Ormali and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
if [ ! -x build/app/ormali ]; then
    echo "Ormali has no window yet: the quiz rules are built and tested (./test.sh), the window comes next."
    exit 0
fi
# The program looks for its help file in its current directory.
cd build/app
exec ./ormali
