# Runs the multi-track audit for one round trip, drawn headless, and checks its verdict and evidence: exit code 0,
# a completed report that passed with three visits, no problems and all three real-input flags, and one capture
# per step. The run's length is written to the test's output.
# -DPROGRAM=<game> -DSAVED=<folder> [-DEXTRA=<switches, separated by spaces>]
separate_arguments(ExtraSwitches UNIX_COMMAND "${EXTRA}")
file(REMOVE_RECURSE "${SAVED}")
string(TIMESTAMP Started "%s" UTC)
execute_process(
    COMMAND "${PROGRAM}" -Headless -Watchdog=1500 "-SavedDir=${SAVED}" KorvathMultiTrackTest KorvathMultiTrackCycles=1
        ${ExtraSwitches}
    RESULT_VARIABLE Code OUTPUT_QUIET ERROR_VARIABLE Errors)
string(TIMESTAMP Ended "%s" UTC)
math(EXPR Seconds "${Ended} - ${Started}")
message(STATUS "multi-track audit: exit code ${Code} after ${Seconds} s")
set(Evidence "${SAVED}/Validation/MultiTrack")
if(NOT EXISTS "${Evidence}/MultiTrackReport.json")
    message(FATAL_ERROR "no report (exit code ${Code}): ${Errors}")
endif()
file(READ "${Evidence}/MultiTrackReport.json" Report)
# The report starts with a byte-order mark: the object begins at its first brace.
string(FIND "${Report}" "{" ObjectStart)
string(SUBSTRING "${Report}" ${ObjectStart} -1 Report)
string(JSON Problems ERROR_VARIABLE Error GET "${Report}" problems)
if(NOT Code EQUAL 0)
    message(FATAL_ERROR "exit code ${Code}, 0 expected: ${Errors}; problems: ${Problems}")
endif()
foreach(Key completed passed realAirConsumed realCompressorEnergyConsumed realDrivingObserved)
    string(JSON Value ERROR_VARIABLE Error GET "${Report}" ${Key})
    if(Error OR NOT Value STREQUAL "ON")
        message(FATAL_ERROR "\"${Key}\" is ${Value}, true expected ${Error}")
    endif()
endforeach()
string(JSON Visits GET "${Report}" trackVisits)
string(JSON ProblemCount LENGTH "${Report}" problems)
if(NOT Visits EQUAL 3 OR NOT ProblemCount EQUAL 0)
    message(FATAL_ERROR "${Visits} visits and ${ProblemCount} problems, 3 and none expected: ${Problems}")
endif()
foreach(Capture 00_Welcome 00_Selector 00_Track 00_Panel 01_Selector 01_Track 01_Panel 02_Selector 02_Track
        02_FinalTrack)
    set(File "${Evidence}/${Capture}.png")
    if(NOT EXISTS "${File}")
        message(FATAL_ERROR "no capture ${Capture}.png")
    endif()
    file(READ "${File}" Signature LIMIT 8 HEX)
    if(NOT Signature STREQUAL "89504e470d0a1a0a")
        message(FATAL_ERROR "${Capture}.png is no PNG")
    endif()
endforeach()
