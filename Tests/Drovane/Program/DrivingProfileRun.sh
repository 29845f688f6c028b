#!/bin/sh
# A headless profiling run of the game reports whether DrivingDevices.json switched the wheel profile on: read from
# the saved-data folder, skipped with KorvathIgnoreVehicleConfiguration unless KorvathDrivingProfilePath= names it,
# and a broken file leaves the profile off and the file as it was. Arguments: the game program, a scratch folder.
set -u
Program=$1
Scratch=$2
rm -rf "$Scratch"
Failed=0

# run <name> <file text> <expected wheelProfileEnabled> [switches...]
run() {
    Name=$1
    Text=$2
    Expected=$3
    shift 3
    Saved="$Scratch/$Name"
    mkdir -p "$Saved/Configuration"
    printf '%s' "$Text" >"$Saved/Configuration/DrivingDevices.json"
    "$Program" -Headless -NullRHI -Watchdog=120 -SavedDir="$Saved" KorvathProfile="$Saved/p" KorvathProfileSeconds=2 \
        "$@" >"$Saved/out.txt" 2>&1
    Code=$?
    if [ $Code -ne 0 ]; then
        echo "$Name: exit code $Code"
        cat "$Saved/out.txt"
        Failed=1
        return
    fi
    if ! grep -q "\"wheelProfileEnabled\": $Expected" "$Saved/p.json"; then
        echo "$Name: wheelProfileEnabled is not $Expected"
        Failed=1
    fi
    if ! grep -q '"deviceDiscoveryCount": 1' "$Saved/p.json"; then
        echo "$Name: the devices were not enumerated exactly once"
        Failed=1
    fi
    if [ "$(cat "$Saved/Configuration/DrivingDevices.json")" != "$Text" ]; then
        echo "$Name: DrivingDevices.json was changed"
        Failed=1
    fi
}

Enabled='{"WheelEnabled": true}'
run default "$Enabled" true
run ignored "$Enabled" false KorvathIgnoreVehicleConfiguration
run named "$Enabled" true KorvathIgnoreVehicleConfiguration \
    KorvathDrivingProfilePath="$Scratch/named/Configuration/DrivingDevices.json"
run broken '{"WheelEnabled": true' false
exit $Failed
