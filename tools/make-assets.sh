#!/bin/sh
# Regenerates assets (map pictures, icons, logo) from scratch.
# Needs the packages of tools/install-map-deps.sh.  Extra arguments go to
# the generator, e.g. --preview /tmp/preview.png.
set -e
cd "$(dirname "$0")/.."
exec /usr/bin/python3 tools/mapgen.py "$@"
