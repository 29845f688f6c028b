#!/bin/sh
# The RCS save and reload self-tests on one saved-data folder: RcsSave stores its settings beside its reports and
# passes, RcsReload then finds exactly those and passes, and the player's own Rcs.json in that folder is left as it
# was by both. Arguments: the game program, a scratch folder.
set -u
Program=$1
Scratch=$2
rm -rf "$Scratch"
mkdir -p "$Scratch/Configuration"
Player='{"schemaVersion": 4, "Installed": false, "AirCapacityKg": 42}'
printf '%s' "$Player" >"$Scratch/Configuration/Rcs.json"
Fail() {
    echo "$1"
    cat "$Scratch"/*.txt
    exit 1
}
for Name in RcsSave RcsReload; do
    "$Program" -Headless -NullRHI -Watchdog=300 -SavedDir="$Scratch" KorvathTest=$Name KorvathCameraDiagnostics \
        KorvathReport="$Scratch/$Name.json" >"$Scratch/$Name.txt" 2>&1
    Code=$?
    [ $Code -eq 0 ] || Fail "$Name ended with code $Code"
    grep -q '^	"passed": true' "$Scratch/$Name.json" || Fail "$Name did not pass"
done
[ -f "$Scratch/Validation/Rcs.json" ] || Fail "RcsSave left no Rcs.json beside its reports"
grep -q '"AirCapacityKg": 85' "$Scratch/Validation/Rcs.json" || Fail "the saved Rcs.json does not hold the save preset"
[ "$(cat "$Scratch/Configuration/Rcs.json")" = "$Player" ] || Fail "the player's Rcs.json was changed"
rm -rf "$Scratch"
