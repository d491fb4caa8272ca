#!/usr/bin/env bash
# Runs the test command (./test.sh) on Debian 13 ("trixie") from a Debian 12 machine, as root:
# in a Debian 13 system made with debootstrap and kept between runs, on a fresh clone of this
# checkout's HEAD (what is not committed is not tested). Exits with the test command's status.
#   scripts/debian13.sh [--new] [--run 'COMMAND'] [test.sh arguments, e.g. --preset asan]
# --new makes the system again from nothing. --run runs COMMAND (bash, in the clone) in place of
# the test command, in the clone of the last run (with its build) moved to HEAD, e.g.
#   --run 'scripts/setup.sh --tests && ctest --test-dir build -R tst_orca --output-on-failure'
# CI is passed through.
# The system lives in /var/cache/ormali/debian13 (ORMALI_DEBIAN13_DIR chooses another folder);
# what the test command installs stays in it, so that a second run installs nothing. The clone
# and its build stay in its /build/ormali until the next run, to read the tests' logs.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
    echo "debian13.sh: run as root (debootstrap, chroot and mount need it)" >&2
    exit 2
fi
fresh=0
if [ "${1:-}" = "--new" ]; then fresh=1; shift; fi
default_command='exec ./test.sh "$@"'
command=$default_command
if [ "${1:-}" = "--run" ]; then command="$2"; shift 2; fi

src="$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)"
head="$(git -C "$src" rev-parse HEAD)"
root="${ORMALI_DEBIAN13_DIR:-/var/cache/ormali/debian13}"
mirror="${ORMALI_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
started=$SECONDS

mkdir -p "$(dirname "$root")"
# One run at a time: two runs would mount over each other and share one clone.
exec 9>"$root.lock"
if ! flock -n 9; then
    echo "debian13.sh: another run uses $root" >&2
    exit 2
fi

# Everything mounted into the system, in order, so that the trap takes it down in reverse.
mounted=()
cleanup() {
    local pid dir i
    # A process the tests left behind inside the system (a server that outlived its test)
    # would keep its mounts busy: only processes whose root is this system are ended.
    for dir in /proc/[0-9]*; do
        pid="${dir#/proc/}"
        if [ "$(readlink "$dir/root" 2>/dev/null)" = "$root" ]; then kill -KILL "$pid" 2>/dev/null || true; fi
    done
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" 2>/dev/null || umount --lazy "${mounted[i]}" ||
            echo "debian13.sh: could not unmount ${mounted[i]}" >&2
    done
    mounted=()
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
mount_in() { # mount_in PATH-INSIDE mount-arguments...
    local target="$root$1"
    shift
    mkdir -p "$target"
    mount "$@" "$target"
    mounted+=("$target")
}

if ((fresh)); then
    if findmnt -rn -o TARGET | grep -q "^$root/"; then
        echo "debian13.sh: something is still mounted under $root" >&2
        exit 1
    fi
    rm -rf "$root"
fi
if [ ! -e "$root/.complete" ]; then
    if ! command -v debootstrap >/dev/null; then
        apt-get -o DPkg::Lock::Timeout=600 update
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y \
            --no-install-recommends debootstrap
    fi
    # A system that debootstrap did not finish is made again from nothing.
    rm -rf "$root"
    debootstrap --variant=minbase --include=git,ca-certificates trixie "$root" "$mirror"
    cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror trixie main
deb $mirror trixie-updates main
deb ${mirror%/debian}/debian-security trixie-security main
EOF
    # Packages that the tests install bring services (D-Bus, speech-dispatcher): none may start.
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
    touch "$root/.complete"
    echo "debian13.sh: system made in $((SECONDS - started)) s"
fi

. "$root/etc/os-release"
if [ "${VERSION_CODENAME:-}" != trixie ]; then
    echo "debian13.sh: $root is ${PRETTY_NAME:-not Debian}, not Debian 13 (trixie)" >&2
    exit 1
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
# A system for tests alone: dpkg need not wait for each file to reach the disk.
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/ormali-unsafe-io"

mount_in /proc -t proc proc
mount_in /sys -t sysfs sysfs
mount_in /dev --bind /dev
mount_in /dev/pts --bind /dev/pts
mount_in /dev/shm -t tmpfs -o mode=1777 shm
mount_in /tmp -t tmpfs -o mode=1777 tmp
# As a booted Debian has them (systemd-tmpfiles): weston 14 puts Xwayland's socket in the first.
mkdir -m 1777 "$root/tmp/.X11-unix" "$root/tmp/.ICE-unix"
# The host's /run (its buses and sockets) stays out; an empty one of the system's own.
mount_in /run -t tmpfs -o mode=0755 run
mkdir -p "$root/run/lock" "$root/run/user"
chmod 1777 "$root/run/lock"

if [ "$command" != "${default_command}" ] && [ -d "$root/build/ormali/.git" ]; then
    # A single command reuses the clone and its build, moved to HEAD: a quicker turn.
    git -C "$root/build/ormali" fetch --quiet "$src" "$head"
    git -C "$root/build/ormali" checkout --quiet --force --detach "$head"
else
    rm -rf "$root/build/ormali"
    mkdir -p "$root/build"
    git clone --quiet --no-hardlinks "$src" "$root/build/ormali"
    git -C "$root/build/ormali" checkout --quiet --detach "$head"
fi
if [ -n "$(git -C "$src" status --porcelain --untracked-files=no)" ]; then
    echo "debian13.sh: $src has changes not committed; testing its HEAD only"
fi

echo "Debian 13 (trixie): $PRETTY_NAME, release $(cat "$root/etc/debian_version"), testing $head"
env=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
    LANG=C.UTF-8 TERM="${TERM:-dumb}")
if [ -n "${CI+set}" ]; then env+=(CI="$CI"); fi
status=0
chroot "$root" /usr/bin/env -i "${env[@]}" /bin/bash -c "cd /build/ormali && $command" \
    test.sh "$@" || status=$?
echo "Debian 13 (trixie): $PRETTY_NAME, release $(cat "$root/etc/debian_version"):" \
    "'${command#exec }' exited with $status after $((SECONDS - started)) s"
exit "$status"
