#!/usr/bin/env bash
# Checks of the installed program, run by CTest (packaging/CMakeLists.txt).
#   check-install.sh install BUILD_DIR STAGING    installs the build into the staging prefix
#   check-install.sh desktop-entry STAGING        the desktop entry and the icons it names
#   check-install.sh metainfo STAGING SHOTS       the AppStream metainfo and the installed tree;
#                                                 its screenshots are the pictures in SHOTS
#   check-install.sh starts STAGING               the program starts offscreen from Path=
#   check-install.sh help-under-x STAGING         under Xvfb, F1 hands Path=/Ormali.txt to xdg-open
#   check-install.sh deb BUILD_DIR OUT_DIR        cpack -G DEB: contents and dependencies
# Exit status: 0 passed, 1 failed, 77 skipped because a tool is missing (said on stdout).
set -euo pipefail

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }
need() { for tool; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done; }

app_id=${ORMALI_APP_ID:-org.example.Ormali}

# The value of KEY in the [Desktop Entry] group of the desktop entry FILE.
entry_value() {
    sed -n '/^\[Desktop Entry\]/,/^\[/p' "$2" | sed -n "s/^$1=//p" | head -n 1
}

installed_entry() {
    local entry="$1/share/applications/$app_id.desktop"
    [ -f "$entry" ] || fail "no desktop entry at $entry"
    echo "$entry"
}

# The working directory named by the installed desktop entry; it must hold the help file.
installed_workdir() {
    local dir
    dir=$(entry_value Path "$(installed_entry "$1")")
    case "$dir" in /*) ;; *) fail "Path= is not an absolute directory: '$dir'" ;; esac
    [ -f "$dir/Ormali.txt" ] || fail "the working directory $dir has no Ormali.txt"
    echo "$dir"
}

case "${1:-}" in
install)
    build=$2 staging=$3
    rm -rf "$staging"
    cmake --install "$build" --prefix "$staging"
    ;;

desktop-entry)
    need desktop-file-validate file
    staging=$2
    entry=$(installed_entry "$staging")
    report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
    # Hints are suggestions; warnings and errors are faults.
    if grep -v '^[^:]*: hint:' <<<"$report" | grep -q .; then fail "desktop-file-validate: $report"; fi

    [ "$(entry_value Name "$entry")" = Ormali ] || fail "Name= is not Ormali"
    categories=$(entry_value Categories "$entry")
    for c in Education Geography; do
        [[ ";$categories" == *";$c;"* ]] || fail "Categories= lacks $c: $categories"
    done
    for key in 'Comment' 'Comment\[fr\]'; do
        [ -n "$(entry_value "$key" "$entry")" ] || fail "no $key= in the desktop entry"
    done

    dir=$(installed_workdir "$staging")
    [ "$dir" = "$staging/share/ormali" ] || fail "Path=$dir, expected $staging/share/ormali"
    program=$(entry_value Exec "$entry")
    program=${program%% *}
    [ -x "$staging/bin/$program" ] || fail "Exec=$program is not an installed program"

    icon=$(entry_value Icon "$entry")
    [ "$icon" = "$app_id" ] || fail "Icon=$icon, expected $app_id"
    for size in 16 32 48 64 128 256; do
        png="$staging/share/icons/hicolor/${size}x$size/apps/$icon.png"
        [ -f "$png" ] || fail "no icon $png"
        file -b "$png" | grep -q "PNG image data, $size x $size," ||
            fail "$png is not a $size x $size PNG: $(file -b "$png")"
    done
    svg="$staging/share/icons/hicolor/scalable/apps/$icon.svg"
    [ -f "$svg" ] || fail "no icon $svg"
    file -b "$svg" | grep -q 'SVG' || fail "$svg is not an SVG picture: $(file -b "$svg")"
    echo "desktop entry $entry: valid; Path=$dir holds Ormali.txt; icons at every size"
    ;;

metainfo)
    need appstreamcli file
    staging=$2
    metainfo="$staging/share/metainfo/$app_id.metainfo.xml"
    [ -f "$metainfo" ] || fail "no metainfo at $metainfo"
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate rejects $metainfo"
    # The installed tree as a whole: the metainfo, the desktop entry it launches, the icons.
    appstreamcli validate-tree --no-net "$staging" || fail "appstreamcli validate-tree rejects $staging"
    grep -q "<id>$app_id</id>" "$metainfo" || fail "the metainfo's id is not $app_id"
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch $app_id.desktop"
    installed_entry "$staging" >/dev/null

    # The web site publishes the pictures kept in the source; each named one must be there,
    # of the size the metainfo gives.
    shots=$3
    images=$(grep -o '<image [^>]*>[^<]*</image>' "$metainfo") || fail "the metainfo names no screenshot"
    while read -r image; do
        url=$(sed 's/.*>\(.*\)<.*/\1/' <<<"$image")
        width=$(sed -n 's/.*width="\([0-9]*\)".*/\1/p' <<<"$image")
        height=$(sed -n 's/.*height="\([0-9]*\)".*/\1/p' <<<"$image")
        picture="$shots/$(basename "$url")"
        [ -f "$picture" ] || fail "the screenshot $url is not in $shots"
        file -b "$picture" | grep -q "PNG image data, $width x $height," ||
            fail "$picture is not a $width x $height PNG: $(file -b "$picture")"
    done <<<"$images"
    echo "metainfo $metainfo: valid; screenshots: $(echo $images | grep -o '[^/]*\.png' | tr '\n' ' ')"
    ;;

starts)
    need timeout
    staging=$2
    dir=$(installed_workdir "$staging")
    cd "$dir"
    # Started as the desktop does it: the installed program, in the entry's working directory.
    # It has to be still running when the timeout ends it (status 124).
    status=0
    QT_QPA_PLATFORM=offscreen timeout 3 "$staging/bin/ormali" || status=$?
    [ "$status" -eq 124 ] || fail "the installed program ended with status $status within 3 s"
    echo "the installed program runs in $dir, next to $(ls "$dir")"
    ;;

help-under-x)
    need Xvfb xdotool timeout
    staging=$2
    dir=$(installed_workdir "$staging")
    work=$(mktemp -d)
    pids=()
    cleanup() {
        for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
        wait 2>/dev/null || true
        rm -rf "$work"
    }
    trap cleanup EXIT

    # Xvfb picks a free display number and writes it once the server is ready.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    for _ in $(seq 200); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(cat "$work/display")"

    # The desktop's opener, replaced by one that records what it is given.
    mkdir "$work/bin"
    printf '#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\n' "$work/opened" >"$work/bin/xdg-open"
    chmod +x "$work/bin/xdg-open"

    cd "$dir"
    env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u QT_QPA_PLATFORM -u QT_SCALE_FACTOR \
        PATH="$work/bin:$PATH" "$staging/bin/ormali" >"$work/ormali.log" 2>&1 &
    ormali=$!
    pids+=("$ormali")
    window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$ormali" | head -n 1) ||
        fail "no window of the installed program appeared: $(cat "$work/ormali.log")"
    timeout 10 xdotool windowfocus --sync "$window" || fail "the window cannot take the focus"
    xdotool key F1
    for _ in $(seq 50); do
        [ -s "$work/opened" ] && break
        sleep 0.1
    done
    [ -s "$work/opened" ] || fail "F1 handed nothing to xdg-open: $(cat "$work/ormali.log")"
    opened=$(cat "$work/opened")
    echo "xdg-open was given: $opened"
    [ "$opened" = "file://$dir/Ormali.txt" ] || [ "$opened" = "$dir/Ormali.txt" ] ||
        fail "expected $dir/Ormali.txt"
    kill -0 "$ormali" 2>/dev/null || fail "the program ended after F1: $(cat "$work/ormali.log")"
    ;;

deb)
    need cpack dpkg-deb dpkg-shlibdeps dpkg-query ldd objdump
    build=$2 out=$3
    rm -rf "$out"
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out.log" 2>&1 ||
        fail "cpack: $(cat "$out.log")"
    debs=("$out"/ormali_*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one ormali_*.deb in $out"
    deb=${debs[0]}
    dpkg-deb -I "$deb"

    [ "$(dpkg-deb -f "$deb" Package)" = ormali ] || fail "the package is not named ormali"
    section=$(dpkg-deb -f "$deb" Section)
    [ "$section" = education ] || [ "$section" = games ] || fail "Section: $section"

    contents="$out/contents"
    dpkg-deb -x "$deb" "$contents"
    for f in usr/bin/ormali usr/share/ormali/Ormali.txt usr/share/doc/ormali/copyright \
        "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml" \
        "usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
        "usr/share/icons/hicolor/48x48/apps/$app_id.png"; do
        [ -e "$contents/$f" ] || fail "the package lacks /$f"
    done
    path=$(entry_value Path "$contents/usr/share/applications/$app_id.desktop")
    [ "$path" = /usr/share/ormali ] || fail "the packaged desktop entry has Path=$path"

    # Depends: exactly the packages that hold the libraries the program is linked with.
    depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/[ (].*//' | grep . | sort -u)
    # Only the libraries named in the program itself: one reached through another library is
    # that library's dependency.
    needed=$(objdump -p "$contents/usr/bin/ormali" | awk '$1 == "NEEDED" { print $2 }')
    linked=$(ldd "$contents/usr/bin/ormali" | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }' |
        while read -r name lib; do
            grep -qxF "$name" <<<"$needed" || continue
            dpkg-query -S "$lib" 2>/dev/null || dpkg-query -S "$(readlink -f "$lib")"
        done | sed 's/:.*//' | sort -u)
    echo "Depends: $(dpkg-deb -f "$deb" Depends)"
    [ -n "$depends" ] || fail "the package has no Depends"
    [ "$depends" = "$linked" ] ||
        fail "Depends names $(echo $depends); the program links libraries of $(echo $linked)"
    ;;

*)
    echo "usage: $0 install|desktop-entry|metainfo|starts|help-under-x|deb ARGS" >&2
    exit 2
    ;;
esac
