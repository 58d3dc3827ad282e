# What drives knotenwerk.exe under Wine, sourced by the scripts that do: a Wine prefix of the
# window's own, the German keymap, openbox, a fresh working folder (removed on exit), and the
# steps of a user: wait for a window by name (polling), type, press keys, go through a file
# dialog. Needs $exe (the window's .exe) and an X display.
# A failure is also noted in $KW_WINE_LOG, so that a failure which only the repeat of
# scripts/windows.sh cured stays visible.
fail() {
    echo "FAIL: $*" >&2
    [ -n "${KW_FAIL_SHOT:-}" ] && import -window root "$KW_FAIL_SHOT" 2>/dev/null
    if [ -n "${KW_WINE_LOG:-}" ]; then
        printf '%s window under Wine: %s\n' "$(date +%T)" "$*" >>"$KW_WINE_LOG"
    fi
    exit 1
}
# A Wine prefix of its own: Wine ties its desktop to the X display of the prefix's first
# program, and the build's prefix runs its tests without one.
export WINEPREFIX=${KW_WINDOW_WINEPREFIX:-$(cd "$(dirname "$exe")" && pwd)/wine-window}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Typing umlauts and the decimal comma needs the German keymap before Wine starts.
setxkbmap de 2>/dev/null || true
openbox >/dev/null 2>&1 &
wm=$!
work=$(mktemp -d)
app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    kill "$wm" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
export LANG=de_DE.UTF-8
if [ ! -f "$WINEPREFIX/system.reg" ]; then wineboot --init >/dev/null 2>&1; fi

# Starts the window in the working folder and gives it the keyboard: $app, $main.
start_window() {
    wine "$1" >/dev/null 2>&1 &
    app=$!
    main=$(wait_window '^Knotenwerk by')
    focus "$main"
}

# The id of the visible window whose name matches, waited for up to 60 s.
wait_window() {
    local id
    for _ in $(seq 600); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    fail "no window named '$1'"
}
wait_gone() {
    for _ in $(seq 600); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "window '$1' stays"
}
wait_file() {
    for _ in $(seq 600); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    fail "no file $1"
}
keys() {
    xdotool key --clearmodifiers --delay 60 "$@"
}
type_text() {
    xdotool type --clearmodifiers --delay 40 "$1"
}
# Makes the window the one that gets the keys, and waits until it is.
focus() {
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1" 2>/dev/null || true
    for _ in $(seq 600); do
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "window $1 does not get the keyboard"
}
# Saves or opens through the file dialog that the focused button brings up.
through_dialog() {
    keys space
    local dialog
    dialog=$(wait_window "$1")
    focus "$dialog"
    type_text "$2"
    keys Return
    wait_gone "$1"
    focus "$main"
}

# "R G B" of the pixel (x, y) of a picture.
pixel() {
    local at="p{$2,$3}"
    convert "$1" -format "%[fx:round(255*$at.r)] %[fx:round(255*$at.g)] %[fx:round(255*$at.b)]\n" info:
}
# Whether two pictures agree in every pixel.
same_pixels() {
    local differing
    differing=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
    [ "${differing%% *}" = 0 ]
}

# Where the pictures stand in a window of its first size at 96 dpi (app/FormLayout.h): right of
# the form's 683 pixels and 8 from the window's edges, the switches in one row of 24 pixels on
# top, the views 6 pixels below it and 8 above the memo.
preview_left=683
switches_y=20
views_top=38
views_bottom=584
# Presses the switch right of the one that is checked, which shows in the highlight colour:
# where it stands depends on how wide the face draws the words before it.
press_next_switch() {
    local x
    # Along a line above the words, inside the switches: the checked one's colour is that 4
    # pixels in.
    x=$(import -window "$main" -crop "400x1+$preview_left+11" +repage -depth 8 txt:- 2>/dev/null |
        awk 'NR == 6 { hl = $3 } NR > 6 && x == "" { if ($3 == hl) seen = 1; else if (seen) { x = $1; sub(/,.*/, "", x) } }
             END { print x }')
    [ -n "$x" ] || fail "no switch right of the checked one"
    xdotool mousemove --window "$main" $((preview_left + x + 12)) "$switches_y" click 1
    # Away from the window, so that no tooltip stands over it.
    xdotool mousemove 0 999
}
# Waits until `check ARGS` holds for the views as shown now ($work/views.ppm), polling.
wait_views() {
    local what=$1 width
    shift
    width=$(xdotool getwindowgeometry --shell "$main" | sed -n 's/^WIDTH=//p')
    for _ in $(seq 150); do
        import -window "$main" -crop "$((width - 8 - preview_left))x$((views_bottom - views_top))+$preview_left+$views_top" \
            +repage "$work/views.ppm" 2>/dev/null
        "$@" && return 0
        sleep 0.1
    done
    fail "$what"
}
