#!/bin/sh
# The gas appearance capture of an RCS self-test on the exhibition's first bridge. "rendered": drawn off-screen, the
# five phase screenshots must be PNG files named after the capture path. "menu": without a renderer, the capture
# saves the gas appearance, opens the settings panel (which pauses the flight) and closes it again, so the run still
# ends; the panel-state file and the saved appearance must be there.
# Arguments: the game program, a scratch folder, the mode.
set -u
Program=$1
Scratch=$2
Mode=$3
rm -rf "$Scratch"
mkdir -p "$Scratch"
Report="$Scratch/RcsFlight.json"
Fail() {
    echo "$1"
    cat "$Scratch/out.txt"
    exit 1
}
# The RCS family judges the chase camera too, which measures itself only with its diagnostics switched on.
set -- KorvathTest=RcsFlight KorvathReport="$Report" KorvathRcsVisualScenario=BridgeTop \
    KorvathCapturePath="$Scratch/T/gas.png" KorvathCameraDiagnostics
if [ "$Mode" = rendered ]; then
    # Six frames a second keep the software renderer's work short; the physics keeps its own rate.
    "$Program" -Headless -FixedFrameRate=6 -Watchdog=400 -SavedDir="$Scratch" "$@" >"$Scratch/out.txt" 2>&1
else
    "$Program" -Headless -NullRHI -Watchdog=300 -SavedDir="$Scratch" "$@" KorvathRcsVisualMenu KorvathSaveRcsAppearance \
        KorvathRcsVisualConfigurationPath="$Scratch/RcsVisuals.json" >"$Scratch/out.txt" 2>&1
fi
Code=$?
[ $Code -eq 0 ] || Fail "the run ended with code $Code, not 0"
[ -f "$Report" ] || Fail "no report at $Report"
grep -q "^	\"passed\": true" "$Report" || Fail "the report did not pass"
for Phase in Early Envelope Residual Fade Clear; do
    grep -q "\"screenshot\": \"$Scratch/T/gas_$Phase.png\"" "$Report" || Fail "the report holds no $Phase capture"
    if [ "$Mode" = rendered ]; then
        File="$Scratch/T/gas_$Phase.png"
        [ "$(head -c 4 "$File" 2>/dev/null | od -An -c | tr -d ' ')" = "211PNG" ] || Fail "$File is no PNG file"
    fi
done
if [ "$Mode" = menu ]; then
    Ui="$Scratch/T/gas_UI.json"
    [ -f "$Ui" ] || Fail "no panel-state file at $Ui"
    grep -q '"settingsPanelOpen": true' "$Ui" || Fail "the panel-state file does not show the panel open"
    grep -q '"armed": ' "$Ui" || Fail "the panel-state file holds no thruster state"
    [ -f "$Scratch/RcsVisuals.json" ] || Fail "the gas appearance was not saved"
    grep -q '"saved": true' "$Report" || Fail "the report does not say the appearance was saved"
    grep -q '"savePreservedState": true' "$Report" || Fail "the save did not leave the thrusters as they were"
fi
rm -rf "$Scratch"
