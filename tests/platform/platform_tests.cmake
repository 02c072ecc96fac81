# Included from tests/CMakeLists.txt.
# Beside the test program, which finds it there.
add_executable(orv_child_helper platform/child_helper.cpp)
target_link_libraries(orv_child_helper PRIVATE orv_platform)

orv_test(platform_tests
  SOURCES platform/http_test.cpp platform/child_process_test.cpp platform/portable_child_process_test.cpp platform/files_test.cpp platform/portable_files_test.cpp platform/file_lock_test.cpp platform/portable_file_lock_test.cpp
          platform/executable_path_test.cpp platform/system_fonts_test.cpp
  LIBS orv_platform orv_standin_http
  WINDOWS platform_tests
  # Under Wine the request times out, but the test server never sees the client hang up; Wine's
  # HTTP layer shares idle connections between sessions, so a fresh send finds one open, and it
  # answers a request whose head never came as one whose body stalled.
  WINE_SKIPS HttpClient.OverallTimeOutCoversASlowAnswer HttpClient.AClientKeepsItsConnectionAndSendConnectsEachTime
    HttpClient.AnUnreadBodyIsAnAnswerWhenAsked
  WINE_LEAVES_OUT platform/child_process_test.cpp platform/files_test.cpp platform/file_lock_test.cpp
    platform/executable_path_test.cpp platform/system_fonts_test.cpp
  WINE_SKIPPED
    platform_posix_tests
    "child_process_test, files_test, file_lock_test and executable_path_test check POSIX modes, signals and /proc, and system_fonts_test asks the font service for the Tamil and Ethiopic fonts the Debian font packages install. The same child, file and lock behaviour is checked by windows.platform_tests"
    platform_http_slow_answer_test
    "HttpClient.OverallTimeOutCoversASlowAnswer: the request times out as it should, but the stand-in never sees the client hang up under Wine within the test's bound")
add_dependencies(platform_tests orv_child_helper)
if(NOT WIN32)
  add_executable(orv_child_keeper platform/child_keeper.cpp)
  target_link_libraries(orv_child_keeper PRIVATE orv_platform)
  target_compile_definitions(platform_tests PRIVATE
    ORV_OVIX_SERVE_STANDIN="$<TARGET_FILE:ovix-serve>"
    ORV_CHILD_KEEPER="$<TARGET_FILE:orv_child_keeper>")
  add_dependencies(platform_tests ovix-serve orv_child_keeper)
endif()

# Over TLS: the program runs beside a throwaway HTTPS server that names its ports to it. The TLS
# server is a Linux program (it makes its certificates with the openssl command), started around
# the test under Wine too; there the client keeps the system's checks, so the run's prefix has the
# throwaway root in its store.
orv_test(https_tests
  SOURCES platform/https_test.cpp
  LIBS orv_platform
  ONE_TEST platform.https --gtest_brief=1
  WRAP python3 ${CMAKE_CURRENT_SOURCE_DIR}/standin/tls_standin.py
  WINDOWS https_tests
  WINE_WRAP python3 ${CMAKE_CURRENT_SOURCE_DIR}/standin/tls_standin.py --wine-prefix
  WINE_SKIPS
    # Wine's client writes the request before it looks at a cancel from the status callback, so
    # a server that only our check refuses (its root in the system's store, not in ours) has read
    # it; the client still fails the request with the certificate error.
    Https.ARefusedServerReadsNoRequest
    # Wine reports every handshake its checks refuse as a failed secure channel (os error
    # 12157), without saying which check; nothing is sent all the same.
    Https.ACertificateForAnotherNameIsRefusedUnread)
