# Included from tests/CMakeLists.txt.
orv_test(control_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/records_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control_merge_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/protect_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/client_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/link_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sync_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/actions_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/seeded_project_test.cpp
  LIBS orv_control orv_standin_hosted
  WINDOWS control_tests
  # Wine's HTTP layer shares idle connections between sessions (a fresh link finds one open), and
  # answers a request whose head never came as one whose body stalled.
  WINE_SKIPS ClientTest.OneLinkReusesItsConnection ClientTest.AnAnswerThatArrivedIsNeverBlamedOnTheNetwork
  WINE_LEAVES_OUT
    control/control_file_test.cpp control/protect_test.cpp control/link_test.cpp
    control/sync_test.cpp
  WINE_SKIPPED control_posix_tests
    "control_file_test, sync_test, link_test and protect_test fork writers, set resource limits or check POSIX permission bits")
