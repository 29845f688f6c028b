# One static library per source folder. Sources are picked up by glob so that adding a file to a
# module never means editing a shared list; the link lines state the layering.
function(drovane_module Name)
    cmake_parse_arguments(ARG "" "DIR" "LINK" ${ARGN})
    # Recorded for the layering check: the folder and the link line of every library.
    string(REPLACE ";" "," Links "${ARG_LINK}")
    set_property(GLOBAL APPEND PROPERTY DROVANE_MODULES "${Name}|${ARG_DIR}|${Links}")
    file(GLOB Sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
    if(Sources)
        add_library(${Name} STATIC ${Sources})
        target_include_directories(${Name} PUBLIC ${PROJECT_SOURCE_DIR}/Source)
        target_link_libraries(${Name} PUBLIC ${ARG_LINK})
    else()
        # A folder of headers only so far.
        add_library(${Name} INTERFACE)
        target_include_directories(${Name} INTERFACE ${PROJECT_SOURCE_DIR}/Source)
        target_link_libraries(${Name} INTERFACE ${ARG_LINK})
    endif()
endfunction()

# One GoogleTest program per test folder, linked against the libraries it exercises. Every program that reaches the
# engine carries the saved-folder guard, and every one that makes engine objects frees them all at its end;
# NO_ENGINE marks the standard-library-only layers (no saved data, no objects), NO_OBJECTS the programs below the
# object system.
function(drovane_test Name)
    cmake_parse_arguments(ARG "NO_ENGINE;NO_OBJECTS" "DIR" "LINK" ${ARGN})
    # A folder of shared test helpers only has no program of its own.
    file(GLOB TestSources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
    if(NOT TestSources)
        return()
    endif()
    file(GLOB Sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
    add_executable(${Name} ${Sources})
    target_include_directories(${Name} PRIVATE ${PROJECT_SOURCE_DIR}/Source ${PROJECT_SOURCE_DIR}/Tests)
    target_link_libraries(${Name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${Name} PRIVATE DROVANE_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/Tests/Fixtures")
    if(NOT ARG_NO_ENGINE)
        target_sources(${Name} PRIVATE ${PROJECT_SOURCE_DIR}/Tests/Support/SavedFolderGuard.cpp)
        target_link_libraries(${Name} PRIVATE EngineCore)
        if(NOT ARG_NO_OBJECTS)
            target_sources(${Name} PRIVATE ${PROJECT_SOURCE_DIR}/Tests/Support/ObjectShutdown.cpp)
            target_link_libraries(${Name} PRIVATE EngineObject)
        endif()
    endif()
    # Under the sanitiser preset, what the system libraries keep for the process (and what the game's own child
    # processes inherit) is matched by the preset's suppression file rather than reported as the game's leak.
    set(TestEnvironment "")
    if(DROVANE_LEAK_SUPPRESSIONS)
        set(TestEnvironment ENVIRONMENT "LSAN_OPTIONS=suppressions=${DROVANE_LEAK_SUPPRESSIONS}")
    endif()
    gtest_discover_tests(${Name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ${TestEnvironment})
endfunction()

# One Google Benchmark program per source file under Bench/.
function(drovane_bench Name)
    cmake_parse_arguments(ARG "" "SOURCE" "LINK" ${ARGN})
    # A benchmark declared before its source is written is skipped rather than breaking everyone's configure.
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SOURCE})
        return()
    endif()
    add_executable(${Name} ${ARG_SOURCE})
    target_include_directories(${Name} PRIVATE ${PROJECT_SOURCE_DIR}/Source ${PROJECT_SOURCE_DIR}/Bench)
    target_link_libraries(${Name} PRIVATE ${ARG_LINK} benchmark::benchmark benchmark::benchmark_main)
endfunction()
