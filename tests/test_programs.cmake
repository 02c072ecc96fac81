# One declaration per test program, for both builds. Included from tests/CMakeLists.txt.
#
#   orv_test(name SOURCES … LIBS … [LABELS …]
#            [ONE_TEST <ctest name> [argument…] [TIMEOUT seconds] [WRAP command…]]
#            [WINDOWS <program> [WINE_SKIPS case…] [WINE_LEAVES_OUT source…] [WINE_WRAP command…]]
#            [WINE_SKIPPED <entry> "<reason>" …])
#
# The Linux build makes the program `name`; each of its cases is a ctest entry, or with ONE_TEST
# the whole program is the one entry of that name, run through WRAP with the arguments given.
#
# The Windows build runs under Wine (the toolchain's emulator). A program that names WINDOWS puts
# its sources, less those WINE_LEAVES_OUT lists, and its libraries into the Windows program of
# that name; every program naming the same one is gathered into one executable, run as the one
# entry windows.<program> (each start of Wine costs more than most tests take, and each executable
# a link). WINE_SKIPS are cases left out of that run, each with its reason in a comment beside it;
# WINE_WRAP is a command that runs it (its arguments follow), such as a stand-in server's. A
# program that names no WINDOWS is not built there.
#
# WINE_SKIPPED reports what is left out, a whole program or the sources of WINE_LEAVES_OUT, as the
# entry windows.<entry>.skipped with its reason; the reasons of the programs naming one entry are
# joined. A reason holds no semicolon (CMake would split it in two). Every program gives WINDOWS
# or WINE_SKIPPED, and WINE_LEAVES_OUT comes with a WINE_SKIPPED, so nothing misses the Wine run
# unsaid.

function(orv_test name)
  cmake_parse_arguments(T "" "TIMEOUT;WINDOWS"
    "SOURCES;LIBS;LABELS;ONE_TEST;WRAP;WINE_SKIPS;WINE_LEAVES_OUT;WINE_WRAP;WINE_SKIPPED" ${ARGN})
  if(T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "orv_test(${name}): unknown arguments ${T_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT T_WINDOWS AND NOT T_WINE_SKIPPED)
    message(FATAL_ERROR "orv_test(${name}): give its Windows program (WINDOWS) or the reason it does not run under Wine (WINE_SKIPPED)")
  endif()
  if(T_WINE_LEAVES_OUT AND NOT T_WINE_SKIPPED)
    message(FATAL_ERROR "orv_test(${name}): WINE_LEAVES_OUT needs the reason, as a WINE_SKIPPED entry")
  endif()
  if(WIN32)
    orv_wine_program(${name})
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ORV_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(T_ONE_TEST)
    list(POP_FRONT T_ONE_TEST test)
    add_test(NAME ${test} COMMAND ${T_WRAP} $<TARGET_FILE:${name}> ${T_ONE_TEST})
    if(T_TIMEOUT)
      set_tests_properties(${test} PROPERTIES TIMEOUT ${T_TIMEOUT})
    endif()
    if(T_LABELS)
      set_tests_properties(${test} PROPERTIES LABELS "${T_LABELS}")
    endif()
  elseif(T_LABELS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# The Windows side of orv_test, in its scope (the T_ variables).
macro(orv_wine_program name)
  list(LENGTH T_WINE_SKIPPED n)
  math(EXPR odd "${n} % 2")
  if(odd)
    message(FATAL_ERROR "orv_test(${name}): WINE_SKIPPED takes an entry and its reason, each time")
  endif()
  while(T_WINE_SKIPPED)
    list(POP_FRONT T_WINE_SKIPPED entry reason)
    get_property(known GLOBAL PROPERTY ORV_WINE_SKIPPED_ENTRIES)
    if(entry IN_LIST known)
      set_property(GLOBAL APPEND_STRING PROPERTY ORV_WINE_SKIPPED_${entry} "; ${reason}")
    else()
      set_property(GLOBAL APPEND PROPERTY ORV_WINE_SKIPPED_ENTRIES ${entry})
      set_property(GLOBAL PROPERTY ORV_WINE_SKIPPED_${entry} "${reason}")
    endif()
  endwhile()
  if(T_WINDOWS)
    set(program ${T_WINDOWS})
    # Sources compared by their full paths, whichever way a list names them.
    set(sources "")
    foreach(s ${T_SOURCES})
      get_filename_component(s ${s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND sources ${s})
    endforeach()
    foreach(s ${T_WINE_LEAVES_OUT})
      get_filename_component(full ${s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      if(NOT full IN_LIST sources)
        message(FATAL_ERROR "orv_test(${name}): WINE_LEAVES_OUT names ${s}, which is not among its sources")
      endif()
      list(REMOVE_ITEM sources ${full})
    endforeach()
    if(NOT TARGET ${program})
      add_executable(${program})
      set_target_properties(${program} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
      target_link_libraries(${program} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
      target_compile_definitions(${program} PRIVATE ORV_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
      target_include_directories(${program} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/bench)
      set_property(GLOBAL APPEND PROPERTY ORV_WINE_PROGRAMS ${program})
    endif()
    # A source two programs share (a reference implementation) is built into it once.
    get_target_property(have ${program} SOURCES)
    if(have)
      list(REMOVE_ITEM sources ${have})
    endif()
    target_sources(${program} PRIVATE ${sources})
    target_link_libraries(${program} PRIVATE ${T_LIBS})
    set_property(TARGET ${program} APPEND PROPERTY ORV_WINE_SKIPS ${T_WINE_SKIPS})
    if(T_WINE_WRAP)
      set_property(TARGET ${program} PROPERTY ORV_WINE_WRAP ${T_WINE_WRAP})
    endif()
  endif()
endmacro()

# The Windows build's entries, once every program is declared.
function(orv_wine_entries)
  get_property(programs GLOBAL PROPERTY ORV_WINE_PROGRAMS)
  foreach(program ${programs})
    get_target_property(skips ${program} ORV_WINE_SKIPS)
    get_target_property(wrap ${program} ORV_WINE_WRAP)
    set(filter "")
    if(skips)
      list(JOIN skips ":" skipped)
      set(filter "--gtest_filter=-${skipped}")
    endif()
    if(NOT wrap)
      set(wrap "")
    endif()
    add_test(NAME windows.${program}
      COMMAND ${wrap} sh ${CMAKE_CURRENT_SOURCE_DIR}/windows/run_captured.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
              $<TARGET_FILE:${program}> --gtest_brief=1 ${filter})
    set_tests_properties(windows.${program} PROPERTIES TIMEOUT 900)
  endforeach()
  get_property(entries GLOBAL PROPERTY ORV_WINE_SKIPPED_ENTRIES)
  foreach(entry ${entries})
    get_property(reason GLOBAL PROPERTY ORV_WINE_SKIPPED_${entry})
    add_test(NAME windows.${entry}.skipped COMMAND sh -c "echo \"skipped under Wine: $1\"; exit 77" sh "${reason}")
    set_tests_properties(windows.${entry}.skipped PROPERTIES SKIP_RETURN_CODE 77)
  endforeach()
endfunction()
