#!/usr/bin/env bash
# Installs the Debian packages that are missing, then configures and builds Ormali.
#   scripts/setup.sh [--tests] [--preset NAME]
# With --tests the test tools are installed too. apt-get runs as root, through sudo when
# the caller is not root.
set -euo pipefail
cd "$(dirname "$0")/.."

lists=(scripts/packages.txt)
preset=default
while (($#)); do
    case "$1" in
    --tests) lists+=(scripts/test-packages.txt) ;;
    --preset) preset="$2"; shift ;;
    *) echo "setup.sh: unknown argument $1" >&2; exit 2 ;;
    esac
    shift
done

missing=()
for p in $(sed -e 's/#.*//' "${lists[@]}"); do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    as_root=()
    if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
    # Waits up to ten minutes for another apt or dpkg to finish instead of failing at once.
    apt_get=(apt-get -o DPkg::Lock::Timeout=600)
    "${as_root[@]}" "${apt_get[@]}" update
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" "${apt_get[@]}" install -y --no-install-recommends "${missing[@]}"
fi

cmake --preset "$preset"
cmake --build --preset "$preset" -j "$(nproc)"
