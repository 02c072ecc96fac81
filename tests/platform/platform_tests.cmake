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
  SOURCES platform/http_test.cpp platform/child_process_test.cpp platform/portable_child_process_test.cpp platform/files_test.cpp platform/file_lock_test.cpp
          platform/executable_path_test.cpp platform/system_fonts_test.cpp
  LIBS orv_platform orv_standin_http)
target_compile_definitions(platform_tests PRIVATE
  ORV_OVIX_SERVE_STANDIN="$<TARGET_FILE:ovix-serve>"
  ORV_CHILD_KEEPER="$<TARGET_FILE:orv_child_keeper>")
add_dependencies(platform_tests ovix-serve orv_child_keeper orv_child_helper)
