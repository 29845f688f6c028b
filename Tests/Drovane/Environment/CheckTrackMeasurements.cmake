# Runs one night-or-noon self-test drive of the game with both measurement switches and checks the track measurements
# that its report carries at the top level against what the track's builders must have made. Every failed row is
# listed, not only the first. The drive's own verdict is not what is checked here, so its exit code is not either.
# -DPROGRAM=<game> -DSAVED=<folder> -DTRACK=<id> -DHOUR=<h>
#
# A row is "<key path, dots between keys>|<test>|<value>": EQUAL, LESS_EQUAL, GREATER, GREATER_EQUAL, IS (a JSON text
# as CMake reads it: ON, OFF or a string), LENGTH (the number of entries of an array), PRESENT or ABSENT.
cmake_minimum_required(VERSION 3.25)
set(Rows_obstacle-course
    "trackId|IS|obstacle-course"
    "trackStageCount|EQUAL|16"
    "trackRecoveryCount|EQUAL|15"
    "activeRouteLights|EQUAL|15"
    "obstacleCourse.glassDeck.lengthM|EQUAL|12"
    "obstacleCourse.glassDeck.widthM|EQUAL|4.4"
    "obstacleCourse.glassDeck.wrongSurfaceFaces|EQUAL|0"
    "obstacleCourse.glassDeck.allDeckFacesTranslucent|IS|ON"
    "obstacleCourse.glassDeck.material|IS|/Game/Materials/M_XTrackGlass.M_XTrackGlass"
    "obstacleCourse.glassDeck.contactProbes|EQUAL|9"
    "obstacleCourse.glassDeck.contactProbeFailures|EQUAL|0"
    "obstacleCourse.glassDeck.maximumCollisionErrorCm|LESS_EQUAL|0.5"
    "obstacleCourse.curvedGlassDeck.lengthM|GREATER|14.9"
    "obstacleCourse.curvedGlassDeck.lengthM|LESS_EQUAL|15.1"
    "obstacleCourse.curvedGlassDeck.wrongSurfaceFaces|EQUAL|0"
    "obstacleCourse.curvedGlassDeck.allDeckFacesTranslucent|IS|ON"
    "obstacleCourse.redElevatedTopFaces|EQUAL|4344"
    "obstacleCourse.expectedRedElevatedTopFaces|EQUAL|4344"
    "obstacleCourse.redApproachMaterial|IS|/Game/Materials/M_XStage_2.M_XStage_2"
    "obstacleCourse.sourceStyleColumnBodies|EQUAL|30"
    "obstacleCourse.externalRockBodies|GREATER|0"
    "obstacleCourse.externalRockBodies|LESS_EQUAL|33"
    "obstacleCourse.numberedSectorSigns|EQUAL|8"
    "obstacleCourse.expectedGroundSigns|EQUAL|8"
    "obstacleCourse.elevatedSigns|EQUAL|0"
    "obstacleCourse.gapFixturesInSpan|EQUAL|0"
    "obstacleCourse.gapCollisionProbes|EQUAL|3"
    "obstacleCourse.gapCollisionHits|EQUAL|0"
    "obstacleCourse.underpassObstructions|EQUAL|0"
    "obstacleCourse.narrowPassageBarrierCount|EQUAL|4"
    "obstacleCourse.barrierMaximumGroundClearanceCm|LESS_EQUAL|0.1"
    "obstacleCourse.barrierGroundingFailures|EQUAL|0"
    "obstacleCourse.barrierGroundProbeCount|EQUAL|32"
    "obstacleCourse.startLabels|EQUAL|0"
    "obstacleCourse.stripedBarrierFeet|EQUAL|4"
    "obstacleCourse.edgeGuideCount|GREATER|0"
    "obstacleCourse.edgeGuideAlignmentFailures|EQUAL|0"
    "obstacleCourse.edgeGuideLampFailures|EQUAL|0"
    "obstacleCourse.bridgeTSupports|GREATER|0"
    "obstacleCourse.bridgePortalSupports|EQUAL|0"
    "obstacleCourse.rockClusterCount|GREATER_EQUAL|0"
    "obstacleCourse.roadsideBarriers|EQUAL|0"
    "obstacleCourse.directionBoards|EQUAL|0"
    "obstacleCourse.guardrailInstances|EQUAL|0"
    "obstacleCourse.placedSceneryMinimumLaneClearanceM|GREATER_EQUAL|0.5"
    "obstacleCourse.minimumColumnLaneSetbackM|GREATER_EQUAL|0.82"
    "obstacleCourse.minimumColumnLaneSetbackM|LESS_EQUAL|0.83"
    "obstacleCourse.crossingCount|EQUAL|4"
    "obstacleCourse.crossingClearance.0.lowerGroundHit|IS|ON"
    "obstacleCourse.crossingClearance.0.upperGroundHit|IS|ON"
    "obstacleCourse.crossingClearance.0.clearanceObstructions|EQUAL|0"
    "trackRenderedTriangles|GREATER|0"
    "trackCollisionProbeSamples|GREATER|0"
    "trackCollisionProbeMisses|EQUAL|0"
    "trackMaximumCollisionErrorCm|GREATER_EQUAL|0"
    "trackMaximumCollisionErrorCm|LESS_EQUAL|0.5"
    "arenaTowerCount|EQUAL|30"
    "sceneSpotlightCount|EQUAL|30"
    "arenaLighting.sectors|LENGTH|16")
set(Rows_basic-test
    "trackId|IS|basic-test"
    "obstacleCourse|ABSENT|"
    "speedCircuit.routeLengthM|GREATER_EQUAL|433.3266"
    "speedCircuit.routeLengthM|LESS_EQUAL|433.3276"
    "speedCircuit.asphaltLengthM|GREATER_EQUAL|248.7958"
    "speedCircuit.asphaltLengthM|LESS_EQUAL|248.7968"
    "speedCircuit.dirtLengthM|GREATER_EQUAL|184.5303"
    "speedCircuit.dirtLengthM|LESS_EQUAL|184.5313"
    "speedCircuit.minimumLaneWidthM|EQUAL|8.8"
    "speedCircuit.maximumLaneWidthM|EQUAL|8.8"
    "speedCircuit.maximumBankDegrees|GREATER_EQUAL|5.999999"
    "speedCircuit.maximumBankDegrees|LESS_EQUAL|6.000001"
    "speedCircuit.rectangleWidthM|EQUAL|86.41"
    "speedCircuit.rectangleHeightM|EQUAL|99.52"
    "speedCircuit.minColumnLaneClearanceM|GREATER_EQUAL|0.844999"
    "speedCircuit.minColumnLaneClearanceM|LESS_EQUAL|0.845001"
    "speedCircuit.startFinishPaintCells|EQUAL|36"
    "speedCircuit.startFinishPaintWidthM|GREATER_EQUAL|7.919999"
    "speedCircuit.startFinishPaintWidthM|LESS_EQUAL|7.920001"
    "speedCircuit.startFinishPaintMinimumKerbClearanceM|GREATER_EQUAL|0.209999"
    "speedCircuit.startFinishPaintMinimumKerbClearanceM|LESS_EQUAL|0.210001"
    "speedCircuit.startFinishPaintMinimumRoadEdgeClearanceM|GREATER_EQUAL|0.439999"
    "speedCircuit.startFinishPaintMinimumRoadEdgeClearanceM|LESS_EQUAL|0.440001"
    "speedCircuit.startFinishPaintEdgeOverlaps|EQUAL|0"
    "speedCircuit.asphaltGroundedWheels|LESS_EQUAL|4"
    "arenaLighting.maximumDirectLux|GREATER_EQUAL|1"
    "arenaLighting.coverageAbove10|GREATER_EQUAL|0.01"
    "arenaLighting.coverageAbove10|LESS_EQUAL|1"
    "arenaLighting.sectors|LENGTH|6")
set(Rows_exhibition
    "trackId|IS|exhibition"
    "trackStageCount|EQUAL|23"
    "obstacleCourse|ABSENT|"
    "speedCircuit|ABSENT|"
    "apronTireFriction|EQUAL|1.05"
    "apronRigidFriction|EQUAL|1.05"
    "trackConcreteFriction|EQUAL|0.85"
    "visualQuality.reflectionLighting|IS|HitLightingForReflections"
    "practiceRocks.count|EQUAL|0"
    "practiceRocks.blockingCount|EQUAL|0"
    "arenaLighting.coverageAbove10|EQUAL|0"
    "arenaLighting.coverageAbove20|EQUAL|0"
    "arenaLighting.coverageAbove50|EQUAL|0"
    "arenaLighting.minimumDirectLux|EQUAL|0"
    "arenaLighting.meanDirectLux|EQUAL|0"
    "arenaLighting.p10DirectLux|EQUAL|0"
    "arenaLighting.medianDirectLux|EQUAL|0"
    "arenaLighting.p95DirectLux|EQUAL|0"
    "arenaLighting.maximumDirectLux|EQUAL|0"
    "arenaLighting.sampleCount|EQUAL|1910"
    "arenaLighting.sectors|LENGTH|23"
    "guideLightCount|EQUAL|590")

file(REMOVE_RECURSE "${SAVED}")
execute_process(
    COMMAND "${PROGRAM}" -Headless -NullRHI -Watchdog=150 "-SavedDir=${SAVED}" KorvathTest=Drive
        "KorvathTestTrack=${TRACK}" "KorvathHour=${HOUR}" KorvathTrackDiagnostics KorvathFixtureDiagnostics
        "KorvathReport=${SAVED}/Drive.json"
    RESULT_VARIABLE Code OUTPUT_QUIET ERROR_QUIET)
if(NOT EXISTS "${SAVED}/Drive.json")
    message(FATAL_ERROR "no report (exit code ${Code})")
endif()
file(READ "${SAVED}/Drive.json" Report)
# The report starts with a byte-order mark.
string(FIND "${Report}" "{" Start)
string(SUBSTRING "${Report}" ${Start} -1 Report)

set(Failures "")
foreach(Row IN LISTS Rows_${TRACK})
    string(REPLACE "|" ";" Parts "${Row}")
    list(GET Parts 0 Path)
    list(GET Parts 1 Test)
    list(LENGTH Parts PartCount)
    set(Expected "")
    if(PartCount GREATER 2)
        list(GET Parts 2 Expected)
    endif()
    string(REPLACE "." ";" Keys "${Path}")
    if(Test STREQUAL "LENGTH")
        string(JSON Value ERROR_VARIABLE Error LENGTH "${Report}" ${Keys})
        set(Test EQUAL)
    else()
        string(JSON Value ERROR_VARIABLE Error GET "${Report}" ${Keys})
    endif()
    if(Test STREQUAL "ABSENT")
        if(NOT Error)
            list(APPEND Failures "${Path} is present")
        endif()
        continue()
    endif()
    if(Error)
        list(APPEND Failures "${Path} is missing")
        continue()
    endif()
    if(Test STREQUAL "PRESENT")
        continue()
    elseif(Test STREQUAL "IS")
        if(NOT Value STREQUAL Expected)
            list(APPEND Failures "${Path} is ${Value}, not ${Expected}")
        endif()
    elseif(NOT Value MATCHES "^-?[0-9]")
        list(APPEND Failures "${Path} is ${Value}, not a number")
    elseif(NOT Value ${Test} Expected)
        list(APPEND Failures "${Path} is ${Value}, not ${Test} ${Expected}")
    endif()
endforeach()
if(Failures)
    string(REPLACE ";" "\n  " Listed "${Failures}")
    message(FATAL_ERROR "${TRACK} at ${HOUR} h:\n  ${Listed}")
endif()
