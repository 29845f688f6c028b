#!/bin/sh
# One drawn RCS self-test at a small size and a low fixed frame rate, so that the software renderer stays quick: it
# must pass and leave its captures as PNG files. RcsRoll360 writes a capture at each quarter of the turn beside its
# report (20 frames a second keep enough inverted frames for the camera check); RcsPause writes the paused scene at
# the capture path. Arguments: the game program, a scratch folder, the test name.
set -u
Program=$1
Scratch=$2
Name=$3
rm -rf "$Scratch"
mkdir -p "$Scratch"
case "$Name" in
RcsRoll360)
    Rate=20
    Captures="$Scratch/$Name""_090.png $Scratch/$Name""_180.png $Scratch/$Name""_270.png $Scratch/$Name""_360.png"
    ;;
RcsPause)
    Rate=5
    Captures="$Scratch/Shots/rcs_Paused.png"
    ;;
*)
    echo "no drawn run for $Name"
    exit 1
    ;;
esac
"$Program" -Headless -FixedFrameRate=$Rate -ResX=320 -ResY=180 -Watchdog=360 -SavedDir="$Scratch" KorvathTest="$Name" \
    KorvathCameraDiagnostics KorvathCapturePath="$Scratch/Shots/rcs.png" KorvathReport="$Scratch/$Name.json" \
    >"$Scratch/out.txt" 2>&1
Code=$?
Fail() {
    echo "$1"
    cat "$Scratch/out.txt"
    exit 1
}
[ $Code -eq 0 ] || Fail "the run ended with code $Code, not 0"
grep -q '^	"passed": true' "$Scratch/$Name.json" || Fail "the report's verdict is not true"
for Capture in $Captures; do
    [ -f "$Capture" ] || Fail "no capture at $Capture"
    [ "$(head -c 4 "$Capture" | tail -c 3)" = PNG ] || Fail "$Capture is no PNG file"
done
rm -rf "$Scratch"
