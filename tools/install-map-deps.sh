#!/bin/sh
# Installs the Debian packages that tools/mapgen.py needs (run as root).
# Only the map generator needs them; building Ormali does not.
set -e
apt-get install -y --no-install-recommends \
    gmt gmt-gshhg gmt-gshhg-high gmt-dcw \
    python3 python3-numpy python3-scipy python3-pil
