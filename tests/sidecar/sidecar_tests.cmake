# The sidecar's tests: the classification request and the log tail, and the process manager
# with a stand-in for the window. Included from tests/CMakeLists.txt.
orv_test(sidecar_tests
  SOURCES sidecar/classify_test.cpp sidecar/log_tail_test.cpp
  LIBS orv_sidecar orv_standin_classifier
  WINDOWS sidecar_tests
  WINE_SKIPS
    # As HttpClient.OverallTimeOutCoversASlowAnswer: the stand-in never sees the client hang up.
    SidecarClassification.GivesUpOnASlowAnswerAfterTheTimeOut
    # A file's change time moves with every write here and cannot be set back, so a rewrite of
    # the same size and modification time is rightly read again.
    LogTailTest.TheCacheFollowsTheFileAndMatchesAFullRead
    # No signals here, so no signal names in the notice.
    OvixSettingsLifetime.ASidecarThatEndedByItselfLeavesTheSlotWithOneNotice)
target_include_directories(sidecar_tests PRIVATE ${PROJECT_SOURCE_DIR}/bench)

orv_test(sidecar_manager_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/process_test.cpp
  LIBS orv_sidecar orv_standin_classifier
  WINE_SKIPPED sidecar_manager_tests
    "process_test starts shell scripts and the ovix-serve stand-in as the sidecar, ends them with signals and reads /proc. The Windows sidecar is started, logged and ended by windows.window")
if(NOT WIN32)
  add_executable(orv_sidecar_keeper ${CMAKE_CURRENT_LIST_DIR}/sidecar_keeper.cpp)
  target_link_libraries(orv_sidecar_keeper PRIVATE orv_sidecar)
  target_compile_definitions(sidecar_manager_tests PRIVATE
    ORV_OVIX_SERVE_STANDIN="$<TARGET_FILE:ovix-serve>"
    ORV_SIDECAR_KEEPER="$<TARGET_FILE:orv_sidecar_keeper>")
  add_dependencies(sidecar_manager_tests ovix-serve orv_sidecar_keeper)
endif()
