#!/bin/sh
# The soundtrack audit headless under the null renderer, then the second process that checks the saved music on
# the same folder, then that second process on a fresh folder, which has nothing saved and must fail.
# Arguments: the game program, a scratch folder.
set -u
Program=$1
Scratch=$2
rm -rf "$Scratch"
mkdir -p "$Scratch"
Saved="$Scratch/Saved"
Evidence="$Saved/Validation/Soundtrack"
Fail() {
    echo "$1"
    cat "$Scratch/out.txt" 2>/dev/null
    exit 1
}
Passed() { grep -q "^	\"passed\": $2," "$1"; }

"$Program" -Headless -NullRHI -Watchdog=200 -SavedDir="$Saved" KorvathSoundtrackAudit >"$Scratch/out.txt" 2>&1
Code=$?
[ -f "$Evidence/SoundtrackReport.json" ] || Fail "no SoundtrackReport.json (code $Code)"
[ $Code -eq 0 ] || Fail "the audit ended with code $Code: $(grep -A8 '"failures"' "$Evidence/SoundtrackReport.json")"
Passed "$Evidence/SoundtrackReport.json" true || Fail "the report does not say \"passed\": true"

# Every recording: canonical 16-bit PCM, at least 32 kHz, more than 0.55 s.
U16() { od -An -tu2 -j"$2" -N2 "$1" | tr -d ' '; }
U32() { od -An -tu4 -j"$2" -N4 "$1" | tr -d ' '; }
for Track in 03 04 05; do
    Mixes="Loop MusicOnly IdleMix RcsMix DriveMix"
    [ $Track = 03 ] && Mixes="$Mixes HalfMusic ZeroMusic MutedMusic MutedIdle MutedRcs"
    for Mix in $Mixes; do Names="${Names:-Track01_WelcomeToSelector Track01_Loop} Track${Track}_$Mix"; done
done
Count=0
for Name in $Names; do
    Wav="$Evidence/$Name.wav"
    [ -f "$Wav" ] || Fail "no recording $Name.wav"
    [ "$(head -c 4 "$Wav")" = RIFF ] && [ "$(dd if="$Wav" bs=1 skip=8 count=8 2>/dev/null)" = "WAVEfmt " ] &&
        [ "$(dd if="$Wav" bs=1 skip=36 count=4 2>/dev/null)" = data ] || Fail "$Name.wav is no canonical wave"
    [ "$(U16 "$Wav" 20)" -eq 1 ] && [ "$(U16 "$Wav" 34)" -eq 16 ] || Fail "$Name.wav is not 16-bit PCM"
    Channels=$(U16 "$Wav" 22)
    Rate=$(U32 "$Wav" 24)
    Bytes=$(U32 "$Wav" 40)
    [ "$Channels" -ge 1 ] && [ "$Rate" -ge 32000 ] || Fail "$Name.wav: $Channels channels at $Rate Hz"
    [ $((Bytes * 100)) -gt $((Rate * Channels * 2 * 55)) ] || Fail "$Name.wav holds only $Bytes bytes at $Rate Hz"
    Count=$((Count + 1))
done
[ $Count -eq 22 ] || Fail "$Count recordings checked, 22 expected"
[ "$(ls "$Evidence" | grep -c '\.wav$')" -eq 22 ] || Fail "recordings beyond the 22 expected: $(ls "$Evidence")"

Music="$Saved/Configuration/Music.json"
grep -Eq '"volume": 0[.]5([^0-9]|$)' "$Music" && grep -q '"muted": true' "$Music" ||
    Fail "Music.json does not hold volume 0.5 and muted: $(cat "$Music")"

"$Program" -Headless -NullRHI -Watchdog=60 -SavedDir="$Saved" KorvathSoundtrackAudit \
    KorvathSoundtrackVerifySavedMusic >"$Scratch/out.txt" 2>&1
Code=$?
[ $Code -eq 0 ] || Fail "the second process ended with code $Code"
Passed "$Evidence/SoundtrackReport.json" true || Fail "the second process's report did not pass"
grep -q '^	"checks": 3,' "$Evidence/SoundtrackReport.json" || Fail "the second process did not make 3 checks"
grep -q '^	"samples": \[\],' "$Evidence/SoundtrackReport.json" || Fail "the second process recorded samples"

Fresh="$Scratch/Fresh"
"$Program" -Headless -NullRHI -Watchdog=60 -SavedDir="$Fresh" KorvathSoundtrackAudit \
    KorvathSoundtrackVerifySavedMusic >"$Scratch/out.txt" 2>&1
Code=$?
[ $Code -eq 1 ] || Fail "the second process on a fresh folder ended with code $Code, not 1"
Passed "$Fresh/Validation/Soundtrack/SoundtrackReport.json" false || Fail "a fresh folder's check passed"
[ "$(wc -l <"$Scratch/out.txt")" -eq 1 ] || Fail "a failed run prints one line on stderr"
rm -rf "$Scratch"
