# Runs one self-test drive of the game with the localization diagnostics on and checks that its report lists the
# track's sign texts under "localization"."signs"."texts" and carries the HUD's drawn texts under "hud". The drive's
# own verdict is not what is checked here, so its exit code is not either.
# -DPROGRAM=<game> -DSAVED=<folder> -DTRACK=<id> -DSIGNS=<count>
file(REMOVE_RECURSE "${SAVED}")
execute_process(
    COMMAND "${PROGRAM}" -Headless -NullRHI -Watchdog=120 "-SavedDir=${SAVED}" KorvathTest=Drive
        "KorvathTestTrack=${TRACK}" KorvathLocalizationDiagnostics "KorvathReport=${SAVED}/Drive.json"
    RESULT_VARIABLE Code OUTPUT_QUIET ERROR_QUIET)
if(NOT EXISTS "${SAVED}/Drive.json")
    message(FATAL_ERROR "no report (exit code ${Code})")
endif()
file(READ "${SAVED}/Drive.json" Report)
# The report starts with a byte-order mark: the object begins at its first brace.
string(FIND "${Report}" "{" ObjectStart)
string(SUBSTRING "${Report}" ${ObjectStart} -1 Report)
string(JSON Count ERROR_VARIABLE Error LENGTH "${Report}" localization signs texts)
if(Error)
    message(FATAL_ERROR "no localization.signs.texts: ${Error}")
endif()
if(NOT Count EQUAL SIGNS)
    message(FATAL_ERROR "${Count} sign texts, ${SIGNS} expected")
endif()
string(JSON Hud ERROR_VARIABLE Error TYPE "${Report}" localization hud texts)
if(Error OR NOT Hud STREQUAL "ARRAY")
    message(FATAL_ERROR "no localization.hud.texts array: ${Error}")
endif()
