#!/bin/sh
# A headless self-test run of one name: it must end with the expected exit code and a report whose verdict agrees.
# Arguments: the game program, a scratch folder, the test name, the expected exit code, "paths" or "nopaths" (the
# settings-file switches), then any further switches.
set -u
Program=$1
Scratch=$2
Name=$3
Expected=$4
Paths=$5
shift 5
rm -rf "$Scratch"
mkdir -p "$Scratch"
if [ "$Paths" = paths ]; then
    set -- "$@" KorvathConfigurationPath="$Scratch/Vehicle.json" KorvathDrivingProfilePath="$Scratch/DrivingDevices.json"
fi
"$Program" -Headless -NullRHI -Watchdog=300 -SavedDir="$Scratch" KorvathTest="$Name" \
    KorvathReport="$Scratch/$Name.json" "$@" >"$Scratch/out.txt" 2>&1
Code=$?
Fail() {
    echo "$1"
    cat "$Scratch/out.txt"
    exit 1
}
[ $Code -eq "$Expected" ] || Fail "the run ended with code $Code, not $Expected"
[ -f "$Scratch/$Name.json" ] || Fail "no report at $Scratch/$Name.json"
if [ "$Expected" -eq 0 ]; then Verdict=true; else Verdict=false; fi
[ "$(grep -c '^	"passed": ' "$Scratch/$Name.json")" -eq 1 ] || Fail "the report does not hold \"passed\" once"
grep -q "^	\"passed\": $Verdict" "$Scratch/$Name.json" || Fail "the report's verdict is not $Verdict"
# The brake and suspension families' round trips leave Vehicle.json holding the test's configuration: a scenario
# that changes the configuration must find one of its values there; the others must find a configuration at all.
Holds() {
    grep -Eq "^[[:space:]]*\"$1\": $2([.]0*)?([^0-9.]|\$)" "$Scratch/Vehicle.json" ||
        Fail "Vehicle.json does not hold $1 $2"
}
if [ "$Paths" = paths ]; then
    case "$(echo "$Name" | tr 'A-Z' 'a-z')" in
    suspensionrear) Holds CargoMass 350 ;;
    suspensionroof) Holds RoofMass 180 ;;
    suspensionside) Holds CargoOffsetY 0.55 ;;
    suspensionbrakeloaded) Holds RoofMass 150 ;;
    suspensionasymmetric) Holds RearSpringRate 65000 ;;
    brakelaunch) Holds LowRange true ;;
    brake*descent*) Holds HillDescent true ;;
    brake* | suspension*) Holds SprungMass 1850 ;;
    esac
fi
rm -rf "$Scratch"
