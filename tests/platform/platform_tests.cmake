# Included from tests/CMakeLists.txt.
if(NOT TARGET orv_standin_http)
  add_subdirectory(standin)
endif()

add_executable(orv_child_keeper platform/child_keeper.cpp)
target_link_libraries(orv_child_keeper PRIVATE orv_platform)
# Beside the test program, which finds it there.
add_executable(orv_child_helper platform/child_helper.cpp)
target_link_libraries(orv_child_helper PRIVATE orv_platform)

orv_test(platform_tests
  SOURCES platform/http_test.cpp platform/child_process_test.cpp platform/portable_child_process_test.cpp platform/files_test.cpp platform/file_lock_test.cpp platform/portable_file_lock_test.cpp
          platform/executable_path_test.cpp platform/system_fonts_test.cpp
  LIBS orv_platform orv_standin_http)
target_compile_definitions(platform_tests PRIVATE
  ORV_OVIX_SERVE_STANDIN="$<TARGET_FILE:ovix-serve>"
  ORV_CHILD_KEEPER="$<TARGET_FILE:orv_child_keeper>")
add_dependencies(platform_tests ovix-serve orv_child_keeper orv_child_helper)

# Over TLS: the program runs beside a throwaway HTTPS server that names its ports to it.
add_executable(https_tests platform/https_test.cpp)
target_link_libraries(https_tests PRIVATE orv_platform GTest::gtest GTest::gmock GTest::gtest_main)
target_include_directories(https_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
add_test(NAME platform.https
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/standin/tls_standin.py $<TARGET_FILE:https_tests> --gtest_brief=1)
