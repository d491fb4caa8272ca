#!/usr/bin/env bash
# Checks of the installed program, run by CTest (packaging/CMakeLists.txt).
# PREFIX is the install prefix as the program sees it; the tree lies under $DESTDIR (empty for
# a staging install made with --prefix, the unpacked root of the Debian package for its own).
#   check-install.sh install BUILD_DIR PREFIX     installs the build into the staging prefix
#   check-install.sh desktop-entry PREFIX         the desktop entry and the icons it names
#   check-install.sh metainfo PREFIX SHOTS        the AppStream metainfo and the installed tree;
#                                                 its screenshots are the pictures in SHOTS
#   check-install.sh manual PREFIX                the manual pages render without a warning
#   check-install.sh starts PREFIX                the program starts offscreen from Path=
#   check-install.sh help-under-x PREFIX          under Xvfb, F1 hands Path=/Ormali.txt to xdg-open
#   check-install.sh help-from-menu PREFIX        the same, the program started by its desktop
#                                                 entry as a desktop does it (dex)
# Exit status: 0 passed, 1 failed, 77 skipped because a tool is missing (said on stdout).
set -euo pipefail

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }
need() { for tool; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done; }

app_id=${ORMALI_APP_ID:-org.example.Ormali}
root=${DESTDIR:-}

# The value of KEY in the [Desktop Entry] group of the desktop entry FILE.
entry_value() {
    sed -n '/^\[Desktop Entry\]/,/^\[/p' "$2" | sed -n "s/^$1=//p" | head -n 1
}

installed_entry() {
    local entry="$root$1/share/applications/$app_id.desktop"
    [ -f "$entry" ] || fail "no desktop entry at $entry"
    echo "$entry"
}

# The working directory named by the installed desktop entry; it must hold the help file.
installed_workdir() {
    local dir
    dir=$(entry_value Path "$(installed_entry "$1")")
    case "$dir" in /*) ;; *) fail "Path= is not an absolute directory: '$dir'" ;; esac
    [ -f "$root$dir/Ormali.txt" ] || fail "the working directory $root$dir has no Ormali.txt"
    echo "$dir"
}

# Starts a private X server with a stand-in for the desktop's opener (xdg-open, which Qt looks
# for on the PATH) that records what it is given; sets DISPLAY, PATH, $work and $opened. Ends
# the server and every program started in it on exit.
start_recorded_desktop() {
    work=$(mktemp -d)
    opened=$work/opened
    pids=()
    trap 'end_recorded_desktop' EXIT

    # Xvfb picks a free display number and writes it once the server is ready.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    for _ in $(seq 200); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(cat "$work/display")"

    mkdir "$work/bin"
    printf '#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\n' "$opened" >"$work/bin/xdg-open"
    chmod +x "$work/bin/xdg-open"
    export PATH="$work/bin:$PATH"
    # The program picks the opener of no particular desktop, and runs on the X server.
    unset XDG_CURRENT_DESKTOP DESKTOP_SESSION QT_QPA_PLATFORM QT_SCALE_FACTOR WAYLAND_DISPLAY
}

end_recorded_desktop() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}

# Waits for the window of the program started in the private X server; prints the process id.
program_window_pid() {
    local window pid
    window=$(timeout 20 xdotool search --sync --onlyvisible --classname ormali | head -n 1) ||
        fail "no window of the installed program appeared: $(cat "$work/ormali.log")"
    pid=$(xdotool getwindowpid "$window") || fail "the window names no process"
    timeout 10 xdotool windowfocus --sync "$window" || fail "the window cannot take the focus"
    echo "$pid"
}

# Presses F1 in the program's window: the recording opener must be handed DIR/Ormali.txt.
f1_opens_help() {
    local dir=$1 pid=$2 given
    xdotool key F1
    for _ in $(seq 50); do
        [ -s "$opened" ] && break
        sleep 0.1
    done
    [ -s "$opened" ] || fail "F1 handed nothing to xdg-open: $(cat "$work/ormali.log")"
    given=$(cat "$opened")
    echo "xdg-open was given: $given"
    [ "$given" = "file://$dir/Ormali.txt" ] || [ "$given" = "$dir/Ormali.txt" ] ||
        fail "expected $dir/Ormali.txt"
    kill -0 "$pid" 2>/dev/null || fail "the program ended after F1: $(cat "$work/ormali.log")"
}

case "${1:-}" in
install)
    build=$2 prefix=$3
    rm -rf "$prefix"
    cmake --install "$build" --prefix "$prefix"
    ;;

desktop-entry)
    need desktop-file-validate file
    prefix=$2
    entry=$(installed_entry "$prefix")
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

    dir=$(installed_workdir "$prefix")
    [ "$dir" = "$prefix/share/ormali" ] || fail "Path=$dir, expected $prefix/share/ormali"
    program=$(entry_value Exec "$entry")
    program=${program%% *}
    [ -x "$root$prefix/bin/$program" ] || fail "Exec=$program is not an installed program"

    icon=$(entry_value Icon "$entry")
    [ "$icon" = "$app_id" ] || fail "Icon=$icon, expected $app_id"
    for size in 16 32 48 64 128 256; do
        png="$root$prefix/share/icons/hicolor/${size}x$size/apps/$icon.png"
        [ -f "$png" ] || fail "no icon $png"
        file -b "$png" | grep -q "PNG image data, $size x $size," ||
            fail "$png is not a $size x $size PNG: $(file -b "$png")"
    done
    svg="$root$prefix/share/icons/hicolor/scalable/apps/$icon.svg"
    [ -f "$svg" ] || fail "no icon $svg"
    file -b "$svg" | grep -q 'SVG' || fail "$svg is not an SVG picture: $(file -b "$svg")"
    echo "desktop entry $entry: valid; Path=$dir holds Ormali.txt; icons at every size"
    ;;

metainfo)
    need appstreamcli file
    prefix=$2
    metainfo="$root$prefix/share/metainfo/$app_id.metainfo.xml"
    [ -f "$metainfo" ] || fail "no metainfo at $metainfo"
    # Pedantic: the id's capital letter is one remark allowed (desktop ids are written so). The
    # other is on the developer's tag that this AppStream does not read: the metainfo names the
    # developer for AppStream 1.0 (<developer>, Debian 13) and for 0.16 (<developer_name>,
    # Debian 12), and each validator remarks on the other release's tag.
    version=$(appstreamcli --version | sed -n 's/^AppStream version: //p')
    if dpkg --compare-versions "$version" ge 1.0; then
        other_tag='developer-name-tag-deprecated'
    else
        other_tag='unknown-tag developer'
    fi
    report=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) ||
        fail "appstreamcli validate rejects $metainfo: $report"
    if grep -E '^[EWIP]: ' <<<"$report" |
        grep -qvE -e ' cid-contains-uppercase-letter ' -e ": $other_tag\$"; then
        fail "appstreamcli $version validate --pedantic: $report"
    fi
    developer=$(sed -n '/<developer /,/<\/developer>/s|.*<name>\(.*\)</name>.*|\1|p' "$metainfo")
    [ -n "$developer" ] &&
        grep -qF "<developer_name>$developer</developer_name>" "$metainfo" ||
        fail "the metainfo does not name its developer alike in <developer> and <developer_name>"
    # The installed tree as a whole: the metainfo, the desktop entry it launches, the icons.
    appstreamcli validate-tree --no-net "$root$prefix" ||
        fail "appstreamcli validate-tree rejects $root$prefix"
    grep -q "<id>$app_id</id>" "$metainfo" || fail "the metainfo's id is not $app_id"
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch $app_id.desktop"
    installed_entry "$prefix" >/dev/null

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

manual)
    need man lexgrog
    prefix=$2
    for page in man1/ormali.1 fr/man1/ormali.1; do
        file=$root$prefix/share/man/$page
        [ -f "$file" ] || file=$file.gz
        [ -f "$file" ] || fail "no manual page $prefix/share/man/$page"
        # groff's warnings and man's own, in a UTF-8 terminal of 80 columns for the prefix
        # /usr: a path cannot be broken, so a longer staging prefix widens it by as much.
        warnings=$(mktemp)
        text=$(LC_ALL=C.UTF-8 MANWIDTH=$((76 + ${#prefix})) man --warnings -E UTF-8 -l "$file" 2>"$warnings") ||
            fail "man cannot render $file: $(cat "$warnings")"
        [ ! -s "$warnings" ] || fail "man --warnings on $file: $(cat "$warnings")"
        rm -f "$warnings"
        lexgrog "$file" || fail "lexgrog finds no NAME line in $file"
        # The page names the files of this install, where they are.
        for f in "$prefix/share/ormali/Ormali.txt" "$prefix/bin/ormali" \
            "$prefix/share/applications/$app_id.desktop"; do
            grep -qF -- "$f" <<<"$text" || fail "$file does not name $f"
            [ -e "$root$f" ] || fail "$file names $f, which is not installed"
        done
        grep -q '^ *F1 ' <<<"$text" || fail "$file tells nothing of F1"
        echo "$file: $(wc -l <<<"$text") lines, no warning"
    done
    ;;

starts)
    need timeout
    prefix=$2
    dir=$(installed_workdir "$prefix")
    cd "$root$dir"
    # Started as the desktop does it: the installed program, in the entry's working directory.
    # It has to be still running when the timeout ends it (status 124).
    status=0
    QT_QPA_PLATFORM=offscreen timeout 3 "$root$prefix/bin/ormali" || status=$?
    [ "$status" -eq 124 ] || fail "the installed program ended with status $status within 3 s"
    echo "the installed program runs in $root$dir, next to $(ls)"
    ;;

help-under-x)
    need Xvfb xdotool timeout
    prefix=$2
    dir=$root$(installed_workdir "$prefix")
    start_recorded_desktop
    cd "$dir"
    "$root$prefix/bin/ormali" >"$work/ormali.log" 2>&1 &
    pids+=($!)
    pid=$(program_window_pid)
    [ "$pid" = "${pids[-1]}" ] || fail "the window is not the installed program's"
    f1_opens_help "$dir" "$pid"
    ;;

help-from-menu)
    need Xvfb xdotool timeout dex
    prefix=$2
    [ -z "$root" ] || fail "help-from-menu needs a real install: the entry says Exec=ormali"
    dir=$(installed_workdir "$prefix")
    start_recorded_desktop
    # As a desktop does it: dex reads the entry, finds Exec= on the PATH, starts the program in
    # Path= and leaves it running; here it is started from elsewhere.
    cd "$work"
    dex "$(installed_entry "$prefix")" >"$work/ormali.log" 2>&1 || fail "dex: $(cat "$work/ormali.log")"
    pid=$(program_window_pid)
    pids+=("$pid")
    [ "$(readlink "/proc/$pid/exe")" = "$prefix/bin/ormali" ] ||
        fail "the window is not $prefix/bin/ormali's but $(readlink "/proc/$pid/exe")'s"
    [ "$(readlink "/proc/$pid/cwd")" = "$dir" ] ||
        fail "the program runs in $(readlink "/proc/$pid/cwd"), not in Path=$dir"
    echo "started by its desktop entry: $prefix/bin/ormali (process $pid) in $dir"
    f1_opens_help "$dir" "$pid"
    ;;

*)
    echo "usage: $0 install|desktop-entry|metainfo|manual|starts|help-under-x|help-from-menu ARGS" >&2
    exit 2
    ;;
esac
