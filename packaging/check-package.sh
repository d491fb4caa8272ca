#!/usr/bin/env bash
# The Debian package (debian/), built and checked as Debian's own tools check a package; run by
# CTest (packaging/CMakeLists.txt). OUT holds the build: the copy of the sources, the packages,
# and the package unpacked in OUT/root and OUT/dbgsym.
#   check-package.sh build SOURCE_DIR OUT     dpkg-buildpackage -us -uc -b on a copy of the sources
#   check-package.sh lintian OUT              lintian, pedantic, every tag an error unless overridden
#   check-package.sh hardening OUT            hardening-check and blhc; no RUNPATH
#   check-package.sh contents OUT VERSION     dpkg -c of both packages, their fields and Depends
#   check-package.sh install OUT              in CI only (CI=true, as root): installs the package for
#                                             real, starts it from its desktop entry, F1, purges it
# Exit status: 0 passed, 1 failed, 77 skipped (said on stdout).
set -euo pipefail

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }
need() { for tool; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done; }

here=$(cd "$(dirname "$0")" && pwd)
app_id=${ORMALI_APP_ID:-org.example.Ormali}

# The one file matching a pattern in OUT, or a failure.
the_file() {
    if [ $# -ne 1 ] || [ ! -e "$1" ]; then fail "expected one file, found: $*"; fi
    echo "$1"
}
package() { the_file "$out"/ormali_*_"$(dpkg --print-architecture)".deb; }
dbgsym() { the_file "$out"/ormali-dbgsym_*_"$(dpkg --print-architecture)".deb; }

# The files (not the folders) a package holds, one path a line, sorted.
package_files() {
    dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | sort
}

case "${1:-}" in
build)
    need dpkg-buildpackage dpkg-parsechangelog dh tar
    src=$2 out=$3
    rm -rf "$out"
    mkdir -p "$out"
    version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
    tree=$out/ormali-$version
    mkdir "$tree"
    # dpkg-buildpackage writes into the sources and the packages beside them: it works on a
    # copy. The copy is the working tree as it stands, less what git ignores (the builds).
    if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        (cd "$src" && git ls-files -z --cached --others --exclude-standard |
            while IFS= read -r -d '' f; do
                if [ -e "$f" ] || [ -L "$f" ]; then printf '%s\0' "$f"; fi
            done | tar --null -T - -cf -) | tar -C "$tree" -xf -
    else
        tar -C "$src" --exclude=./.git --exclude='./build*' --exclude='./obj-*' --exclude=./out \
            -cf - . | tar -C "$tree" -xf -
    fi
    echo "building ormali $version in $tree"
    start=$(date +%s)
    # Only the package's own make runs here, whatever make or CTest called this.
    (cd "$tree" && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
        DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" \
        dpkg-buildpackage -us -uc -b) >"$out/build.log" 2>&1 ||
        fail "dpkg-buildpackage (log in $out/build.log): $(tail -n 40 "$out/build.log")"
    echo "dpkg-buildpackage took $(($(date +%s) - start)) s"
    grep -E '^[0-9]+% tests passed|^Test +#' "$out/build.log" || true
    dpkg-deb -x "$(package)" "$out/root"
    dpkg-deb -x "$(dbgsym)" "$out/dbgsym"
    ls -l "$out"/*.deb
    ;;

lintian)
    need lintian
    out=$2
    changes=$(the_file "$out"/ormali_*_"$(dpkg --print-architecture)".changes)
    # Every override carries its reason: the comment right above it.
    for overrides in "$out"/ormali-*/debian/*lintian-overrides; do
        [ -e "$overrides" ] || continue
        awk -v file="$overrides" '
            /^#/ { reason = 1; next }
            /^[[:space:]]*$/ { reason = 0; next }
            !reason { print file ": no reason given above: " $0; bad = 1 }
            END { exit bad }' "$overrides" || fail "an override without its reason"
    done
    lintian --pedantic --display-info --tag-display-limit 0 \
        --fail-on error,warning,info,pedantic "$changes" ||
        fail "lintian reports the tags above"
    # The overridden tags, with their reasons (with --show-overrides, lintian would count them
    # as failures).
    lintian --pedantic --display-info --tag-display-limit 0 --show-overrides "$changes" || true
    echo "lintian: no tag on $(basename "$changes") but the overridden ones above"
    ;;

hardening)
    need hardening-check blhc readelf
    out=$2
    program=$out/root/usr/bin/ormali
    # PIE, stack protector, RELRO and BIND_NOW are required. Fortify checks only the calls
    # whose buffer sizes the compiler knows; the program's memcpy and memmove calls (in Qt's and
    # the standard library's inline code) have none, so hardening-check, which looks for checked
    # functions in the binary, finds nothing to see: that the flag was given is blhc's to check,
    # below.
    features=('Position Independent Executable' 'Stack protected' 'Read-only relocations'
        'Immediate binding')
    skips=(--nofortify)
    # Control flow protection is asked for as debian/rules asks dpkg-buildflags: dpkg 1.22
    # (Debian 13) gives -fcf-protection on amd64 and -mbranch-protection=standard on arm64;
    # Debian 12's dpkg gives neither. That every compiler command had the flag is blhc's to
    # check. hardening-check looks for the ELF property that says so (x86's IBT and SHSTK,
    # "Control flow integrity"; arm64's BTI and PAC, "Branch Protection", which hardening-check
    # 2.25 asks for on every architecture), and the linker keeps it only where every object
    # has it: Debian 13's C library start file (Scrt1.o) has none, and neither has any program
    # of Debian 13's. The property is required where the flag was asked for and the start file
    # carries it.
    flags=" $(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS) "
    start_file=$(readelf -n "$(${CXX:-c++} -print-file-name=Scrt1.o)")
    if [[ "$flags" == *" -fcf-protection "* ]] &&
        grep -q 'x86 feature: IBT, SHSTK' <<<"$start_file"; then
        features+=('Control flow integrity')
    else
        skips+=(--nocfprotection)
    fi
    if [[ "$flags" == *" -mbranch-protection="* ]] &&
        grep -q 'AArch64 feature: BTI, PAC' <<<"$start_file"; then
        features+=('Branch Protection')
    elif grep -q -e --nobranchprotection <<<"$(hardening-check --help)"; then
        skips+=(--nobranchprotection)
    fi
    report=$(hardening-check "${skips[@]}" "$program") || fail "hardening-check: $report"
    echo "$report"
    for feature in "${features[@]}"; do
        grep -q "^ $feature: yes" <<<"$report" || fail "$feature: not in the program"
    done
    # Every compiler and linker command of the build had dpkg-buildflags' flags: -O2 with
    # -D_FORTIFY_SOURCE=2, -fstack-protector-strong, -Wformat, -z relro, -z now (--debian:
    # Debian's compiler makes PIE without a flag).
    blhc --all --debian "$out/build.log" || fail "blhc: commands of the build above lack hardening flags"
    echo "blhc: the $(grep -c -E '/c\+\+ .* -c ' "$out/build.log") compiler commands and the links" \
        "of the build have the hardening flags"
    # The installed program finds the system's libraries without a search path of its own.
    if readelf -d "$program" | grep -E 'RUNPATH|RPATH'; then fail "the program has a search path"; fi
    echo "no RUNPATH nor RPATH in /usr/bin/ormali"
    ;;

contents)
    need dpkg-deb readelf objdump ldd dpkg-query
    out=$2 version=$3
    deb=$(package)
    debug=$(dbgsym)
    for p in "$deb" "$debug"; do
        echo "dpkg -c $(basename "$p"):"
        dpkg -c "$p"
    done

    # Exactly these files, owned by root, executable only the program.
    expected="/usr/bin/ormali
/usr/share/applications/$app_id.desktop
/usr/share/doc/ormali/changelog.gz
/usr/share/doc/ormali/copyright
$(for size in 16 32 48 64 128 256; do echo "/usr/share/icons/hicolor/${size}x$size/apps/$app_id.png"; done)
/usr/share/icons/hicolor/scalable/apps/$app_id.svg
/usr/share/lintian/overrides/ormali
/usr/share/man/fr/man1/ormali.1.gz
/usr/share/man/man1/ormali.1.gz
/usr/share/metainfo/$app_id.metainfo.xml
/usr/share/ormali/Ormali.txt"
    held=$(package_files "$deb")
    [ "$held" = "$(sort <<<"$expected")" ] ||
        fail "the package holds other files than expected: $(diff <(sort <<<"$expected") - <<<"$held")"
    if dpkg-deb -c "$deb" | awk '$2 != "root/root"' | grep .; then fail "files not owned by root"; fi
    modes=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $1, $6 }')
    if grep -v ' /usr/bin/ormali$' <<<"$modes" | grep -v '^-rw-r--r-- '; then fail "modes"; fi
    grep -qx -- '-rwxr-xr-x /usr/bin/ormali' <<<"$modes" || fail "/usr/bin/ormali is not 0755"

    # The fields.
    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package)" = ormali ] || fail "Package: $(field Package)"
    # debian/changelog and the version in CMakeLists.txt go together.
    [ "$(field Version)" = "$version" ] || fail "Version: $(field Version), the sources say $version"
    [ "$(field Section)" = education ] || fail "Section: $(field Section)"
    [ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
    [ "$(field Recommends)" = "xdg-utils, qt6-wayland" ] || fail "Recommends: $(field Recommends)"
    # Depends: exactly the packages that hold the libraries the program is linked with. Only
    # the libraries named in the program itself: one reached through another library is that
    # library's dependency.
    depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/[ (].*//' | grep . | sort -u)
    program=$out/root/usr/bin/ormali
    needed=$(objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }')
    linked=$(ldd "$program" | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }' |
        while read -r name lib; do
            grep -qxF "$name" <<<"$needed" || continue
            dpkg-query -S "$lib" 2>/dev/null || dpkg-query -S "$(readlink -f "$lib")"
        done | sed 's/:.*//' | sort -u)
    echo "Depends: $(field Depends)"
    [ -n "$depends" ] || fail "the package has no Depends"
    [ "$depends" = "$linked" ] ||
        fail "Depends names $(echo $depends); the program links libraries of $(echo $linked)"

    # The debug symbols: the program's own, found by its build id.
    [ "$(dpkg-deb -f "$debug" Depends)" = "ormali (= $version)" ] ||
        fail "ormali-dbgsym Depends: $(dpkg-deb -f "$debug" Depends)"
    id=$(readelf -n "$program" | awk '/Build ID:/ { print $3 }')
    [ -n "$id" ] || fail "the program has no build id"
    symbols=/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    expected="$symbols
/usr/share/doc/ormali-dbgsym"
    [ "$(package_files "$debug")" = "$expected" ] ||
        fail "ormali-dbgsym holds $(package_files "$debug"), expected $expected"
    dpkg-deb -c "$debug" | grep -q ' \./usr/share/doc/ormali-dbgsym -> ormali$' ||
        fail "/usr/share/doc/ormali-dbgsym is not a link to ormali's"
    readelf -S "$out/dbgsym$symbols" 2>/dev/null | grep -q '\.debug_info' || fail "$symbols has no .debug_info"
    if readelf -S "$program" | grep -q '\.debug_info'; then fail "the program is not stripped"; fi
    echo "ormali $version: $(wc -l <<<"$held") files as expected; debug symbols $symbols"
    ;;

install)
    need apt-get dpkg-query Xvfb xdotool dex man
    out=$2
    [ "${CI:-}" = true ] ||
        skip "the package is installed for real only in CI (CI=true), on a throw-away machine"
    [ "$(id -u)" -eq 0 ] || skip "installing the package needs root"
    if dpkg-query -W -f='${Status}' ormali 2>/dev/null | grep -q 'ok installed'; then
        skip "ormali is installed on this machine already: it is left alone"
    fi
    deb=$(package)
    # What the machine holds under Ormali's names before, to compare with after the purge.
    traces() {
        find /usr /etc /var/lib/dpkg /opt \( -name 'ormali*' -o -name 'Ormali*' -o -name "$app_id*" \) \
            2>/dev/null | sort
    }
    before=$(traces)
    apt() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"; }
    trap 'apt purge -y ormali >/dev/null 2>&1 || true' EXIT
    apt install -y --no-install-recommends "$deb" || fail "apt-get install $deb"
    listed=$(dpkg -L ormali)
    echo "dpkg -L ormali:"
    echo "$listed"

    "$here/check-install.sh" desktop-entry /usr
    "$here/check-install.sh" manual /usr
    [ "$(LC_ALL=C.UTF-8 man -w ormali)" = /usr/share/man/man1/ormali.1.gz ] ||
        fail "man -w ormali: $(LC_ALL=C.UTF-8 man -w ormali)"
    [ "$(man -L fr -w ormali)" = /usr/share/man/fr/man1/ormali.1.gz ] ||
        fail "man -L fr -w ormali: $(man -L fr -w ormali)"
    "$here/check-install.sh" help-from-menu /usr

    apt purge -y ormali || fail "apt-get purge ormali"
    trap - EXIT
    if dpkg-query -W -f='${db:Status-Abbrev}\n' ormali 2>/dev/null | grep -v '^un'; then
        fail "dpkg still knows ormali after the purge"
    fi
    while read -r path; do
        # The folders ormali shares with others stay; its own files and folders go.
        [ -d "$path" ] && [[ "$path" != *ormali* ]] && continue
        if [ -e "$path" ] || [ -L "$path" ]; then fail "$path is left after the purge"; fi
    done <<<"$listed"
    [ "$(traces)" = "$before" ] || fail "left after the purge: $(diff <(echo "$before") <(traces))"
    echo "purged: none of the $(wc -l <<<"$listed") paths of dpkg -L ormali is left but the shared folders"
    ;;

*)
    echo "usage: $0 build|lintian|hardening|contents|install ARGS" >&2
    exit 2
    ;;
esac
