#!/bin/sh
# Measures how long the window takes from launch to its first exposure on screen, on a
# virtual X server, over several starts.
#   scripts/startup-time.sh [BUILD_DIR] [RUNS]     (defaults: build-qt, 10)
# Prints per start: launch -> window exposed (wall clock, includes loading the program and
# Qt) and main() -> window exposed (the program's own timer), then the median of each.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-qt}
runs=${2:-10}
exe=$build/knotenwerk
[ -x "$exe" ] || { echo "knotenwerk fehlt in $build" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# One X server for all starts, so that only the program's own start is measured.
cat > "$work/measure.sh" <<INNER
#!/bin/sh
set -eu
i=0
while [ \$i -lt $runs ]; do
    start=\$(date +%s%N)
    line=\$(KNOTENWERK_STARTUP_PROBE=1 QT_QPA_PLATFORM=xcb "$exe" 2>/dev/null | grep shown_after_main_ms)
    main_ms=\$(echo "\$line" | sed 's/.*shown_after_main_ms=\([0-9]*\).*/\1/')
    shown_ns=\$(echo "\$line" | sed 's/.*shown_wall_ns=\([0-9]*\).*/\1/')
    echo "\$(( (shown_ns - start) / 1000000 )) \$main_ms"
    i=\$((i + 1))
done
INNER
chmod +x "$work/measure.sh"
"$root/scripts/xvfb.sh" "-screen 0 1280x1024x24 -dpi 96" "$work/measure.sh" > "$work/times"

echo "launch->shown ms  main->shown ms"
cat "$work/times"
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
echo "median launch->shown: $(cut -d' ' -f1 "$work/times" | median) ms"
echo "median main->shown:   $(cut -d' ' -f2 "$work/times" | median) ms"
