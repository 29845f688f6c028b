#!/bin/sh
# Two headless self-test runs on a machine without the upscaler plug-in. A drawn run's report names native TSR at
# 1920 x 1080 and 100 % with the fallback reason, and counts its drawn frames as native TSR frames. A run of the
# graphics sequence with the save test writes TSR and detail 1 beside its reports and leaves the player's
# Graphics.json as it was. Arguments: the game program, a scratch folder.
set -u
Program=$1
Scratch=$2
rm -rf "$Scratch"
mkdir -p "$Scratch/Drawn" "$Scratch/Sequence/Configuration"
Player='{"schemaVersion": 1, "antialiasing": "Balanced", "sceneDetail": 0}'
printf '%s' "$Player" >"$Scratch/Sequence/Configuration/Graphics.json"

"$Program" -Headless -Watchdog=250 -FixedFrameRate=10 -SavedDir="$Scratch/Drawn" KorvathTestTrack=basic-test \
    KorvathTest=Static KorvathTestSeconds=3 KorvathLocalizationDiagnostics \
    KorvathReport="$Scratch/Drawn/Static.json" >"$Scratch/drawn.txt" 2>&1 || { cat "$Scratch/drawn.txt"; exit 1; }
"$Program" -Headless -NullRHI -Watchdog=250 -SavedDir="$Scratch/Sequence" KorvathTestTrack=basic-test \
    KorvathTest=Static KorvathGraphicsSequence KorvathGraphicsSaveTest KorvathTestSeconds=25 \
    KorvathReport="$Scratch/Sequence/Static.json" >"$Scratch/sequence.txt" 2>&1 ||
    { cat "$Scratch/sequence.txt"; exit 1; }

python3 - "$Scratch" "$Player" <<'PY' || exit 1
import json, sys
scratch, player = sys.argv[1], sys.argv[2]
failures = []
def check(name, actual, expected):
    if actual != expected:
        failures.append(f"{name}: {actual!r}, expected {expected!r}")

drawn = json.load(open(f"{scratch}/Drawn/Static.json", encoding="utf-8-sig"))["graphics"]
for key, expected in [("requestedMode", "Auto"), ("activeMode", "TSR"), ("outputWidth", 1920), ("outputHeight", 1080),
                      ("internalResolutionPercent", 100), ("dlssSupported", False), ("dlssEnabled", False),
                      ("renderedUpscaler", "TSR"), ("dlssFrames", 0),
                      ("fallbackReason", "DLAA/DLSS unavailable on this GPU or driver; using native TSR.")]:
    check("drawn " + key, drawn.get(key), expected)
tsr = drawn["observedModes"]["TSR"]
if tsr["nativeFrames"] <= 0 or tsr["nativeFrames"] != drawn["nativeFrames"]:
    failures.append(f"drawn frames not all native TSR: {drawn['observedModes']}")

sequence = json.load(open(f"{scratch}/Sequence/Static.json", encoding="utf-8-sig"))["graphics"]
for key, expected in [("requestedMode", "TSR"), ("sceneDetail", 1), ("settingsSaved", True), ("saveFailed", False),
                      ("settingsPath", f"{scratch}/Sequence/Validation/Graphics.json")]:
    check("sequence " + key, sequence.get(key), expected)
saved = open(f"{scratch}/Sequence/Validation/Graphics.json", "rb").read()
check("saved file", saved, b'\xef\xbb\xbf{\r\n\t"schemaVersion": 1,\r\n\t"antialiasing": "TSR",\r\n\t"sceneDetail": 1\r\n}\r\n')
check("player's file", open(f"{scratch}/Sequence/Configuration/Graphics.json").read(), player)
if failures:
    print("\n".join(failures))
    sys.exit(1)
PY
rm -rf "$Scratch"
