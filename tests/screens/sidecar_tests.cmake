# Included from tests/CMakeLists.txt.
if(NOT TARGET orv_standin_http)
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/../standin ${CMAKE_BINARY_DIR}/tests/standin)
endif()

add_executable(orv_sidecar_keeper ${CMAKE_CURRENT_LIST_DIR}/sidecar_keeper.cpp)
target_link_libraries(orv_sidecar_keeper PRIVATE orv_screens)

orv_test(sidecar_manager_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sidecar_test.cpp
  LIBS orv_screens orv_standin_classifier)
target_compile_definitions(sidecar_manager_tests PRIVATE
  ORV_OVIX_SERVE_STANDIN="$<TARGET_FILE:ovix-serve>"
  ORV_SIDECAR_KEEPER="$<TARGET_FILE:orv_sidecar_keeper>")
add_dependencies(sidecar_manager_tests ovix-serve orv_sidecar_keeper)
