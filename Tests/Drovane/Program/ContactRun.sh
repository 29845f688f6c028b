#!/bin/sh
# A headless contact self-test run: it must end with the expected exit code, a report whose verdict agrees, and its
# traces beside the report. Arguments: the game program, a scratch folder, the test name, the expected exit code,
# where the report goes ("named": KorvathReport=<scratch>/<name>.json; "bare": KorvathReport=<scratch>/<name>, no
# extension; "default": no KorvathReport=, so Validation/<name>.json), "nullrhi" or "rendered", then any further
# switches.
set -u
Program=$1
Scratch=$2
Name=$3
Expected=$4
Where=$5
Renderer=$6
shift 6
rm -rf "$Scratch"
mkdir -p "$Scratch"
case "$Where" in
named) Report="$Scratch/$Name.json"; Base="$Scratch/$Name"; set -- "$@" KorvathReport="$Report" ;;
bare) Report="$Scratch/$Name"; Base="$Scratch/$Name"; set -- "$@" KorvathReport="$Report" ;;
*) Report="$Scratch/Validation/$Name.json"; Base="$Scratch/Validation/$Name" ;;
esac
if [ "$Renderer" = nullrhi ]; then set -- -NullRHI "$@"; fi
"$Program" -Headless -Watchdog=400 -SavedDir="$Scratch" KorvathTest="$Name" "$@" >"$Scratch/out.txt" 2>&1
Code=$?
Fail() {
    echo "$1"
    cat "$Scratch/out.txt"
    exit 1
}
[ $Code -eq "$Expected" ] || Fail "the run ended with code $Code, not $Expected"
[ -f "$Report" ] || Fail "no report at $Report"
if [ "$Expected" -eq 0 ]; then Verdict=true; else Verdict=false; fi
[ "$(grep -c '^	"passed": ' "$Report")" -eq 1 ] || Fail "the report does not hold \"passed\" once"
grep -q "^	\"passed\": $Verdict" "$Report" || Fail "the report's verdict is not $Verdict"
grep -q '^	"contactStability": {' "$Report" || Fail "the report has no contactStability section"
# The traces, each with its header, beside the report; the physics trace has a row per step after the launch.
Trace() {
    [ -f "$Base.$1" ] || Fail "no trace at $Base.$1"
    head -c 40 "$Base.$1" | grep -q "$2" || Fail "$Base.$1 does not start with its header"
}
Trace physics.csv time_s,x_m
Trace hits.csv notification_sim_s,impulse_x_ns
[ "$(wc -l <"$Base.physics.csv")" -gt 2000 ] || Fail "$Base.physics.csv holds 2000 rows or fewer"
case "$(echo "$Name" | tr 'A-Z' 'a-z')" in
contactcourseentry15*)
    Trace course-hits.csv notification_sim_s,seeded
    Trace course-poses.csv time_s,seeded
    Trace course-volume.csv time_s,seeded
    ;;
esac
# A rendered run with capture times writes its first capture beside the report and lists it in the report.
if [ "$Renderer" = rendered ]; then
    [ -s "$Base.capture-000.png" ] || Fail "no capture at $Base.capture-000.png"
    head -c 8 "$Base.capture-000.png" | od -An -c | grep -q 'P   N   G' || Fail "$Base.capture-000.png is no PNG"
    grep -q "\"$Base.capture-000.png\"" "$Report" || Fail "the report does not list $Base.capture-000.png"
fi
rm -rf "$Scratch"
