#!/bin/sh
# A headless self-test run with KorvathExportModel= writes the model into a folder that did not exist, and the OBJ
# and MTL read back in an ordinary reader. Arguments: the game program, the check script, a scratch folder.
set -u
Program=$1
Check=$2
Scratch=$3
rm -rf "$Scratch"
mkdir -p "$Scratch"
"$Program" -Headless -NullRHI -Watchdog=120 -SavedDir="$Scratch" KorvathTestTrack=basic-test KorvathTest=Static \
    KorvathCapture KorvathExportModel="$Scratch/new/dir/v.obj" >"$Scratch/out.txt" 2>&1
Code=$?
if [ $Code -ne 0 ]; then
    echo "the run ended with code $Code"
    cat "$Scratch/out.txt"
    exit 1
fi
python3 "$Check" "$Scratch/new/dir/v.obj" --length 4.9 --width 2.1 --material M_VModernPaint 0.1 0.13 0.115 1 \
    --material M_Glass 0.12 0.18 0.22 0.32 || exit 1
if command -v assimp >/dev/null 2>&1; then
    assimp info "$Scratch/new/dir/v.obj" >"$Scratch/assimp.txt" 2>&1 || { cat "$Scratch/assimp.txt"; exit 1; }
fi
rm -rf "$Scratch"
