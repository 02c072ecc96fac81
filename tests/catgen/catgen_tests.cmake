# The generator test: every generated cell against the generator's tables. Include after
# tools/catgen is added.
add_executable(catgen_tests ${CMAKE_CURRENT_LIST_DIR}/generator_test.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/route_benchmark_test.cpp)
target_compile_definitions(catgen_tests PRIVATE ORVELANT_CATALOGUE_DIR="${ORVELANT_CATALOGUE_DIR}")
target_include_directories(catgen_tests PRIVATE ${PROJECT_SOURCE_DIR}/bench)
target_link_libraries(catgen_tests PRIVATE catgen_tables orv_catalog GTest::gtest_main)
add_dependencies(catgen_tests catalogue_documents)
gtest_discover_tests(catgen_tests DISCOVERY_TIMEOUT 60)
