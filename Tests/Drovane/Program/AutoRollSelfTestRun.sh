#!/bin/sh
# A headless automatic-roll self-test: it must end with code 0 and a passing report holding its "rcsAutoRoll"
# section with the expected refusal code, and its physics trace beside the report.
# Arguments: the game program, a scratch folder, the test name, the refusal code the section must hold.
set -u
Program=$1
Scratch=$2
Name=$3
Rejection=$4
rm -rf "$Scratch"
mkdir -p "$Scratch"
Report="$Scratch/$Name.json"
# The RCS family judges the chase camera too, which measures itself only with its diagnostics switched on.
"$Program" -Headless -NullRHI -Watchdog=300 -SavedDir="$Scratch" KorvathTest="$Name" KorvathReport="$Report" \
    KorvathCameraDiagnostics >"$Scratch/out.txt" 2>&1
Code=$?
Fail() {
    echo "$1"
    cat "$Scratch/out.txt"
    exit 1
}
[ $Code -eq 0 ] || Fail "the run ended with code $Code, not 0"
[ -f "$Report" ] || Fail "no report at $Report"
grep -q "^	\"passed\": true" "$Report" || Fail "the report did not pass"
grep -q "^	\"rcsAutoRoll\": {" "$Report" || Fail "the report holds no rcsAutoRoll section"
grep -q "^		\"rejection\": $Rejection," "$Report" || Fail "the section's refusal code is not $Rejection"
Trace="$Scratch/${Name}_Physics.csv"
[ "$(head -c 9 "$Trace" 2>/dev/null | tail -c 6)" = "time_s" ] || Fail "no physics trace at $Trace"
rm -rf "$Scratch"
