# Catalogue tests. Included from tests/CMakeLists.txt, which defines orv_test.
orv_test(catalog_tests
  SOURCES
    catalog/catalogue_build_test.cpp
    catalog/image_test.cpp
    catalog/manifest_test.cpp
    catalog/ranking_test.cpp
    catalog/route_plan_test.cpp
    catalog/rule_classification_test.cpp
    catalog/scoring_test.cpp
    catalog/tokens_test.cpp
    ${PROJECT_SOURCE_DIR}/bench/reference_scoring.cpp
  LIBS orv_catalog
  WINDOWS catalog_tests
  WINE_LEAVES_OUT catalog/image_test.cpp
  WINE_SKIPPED catalog_image_test "it runs the image maker, a host tool, as a child process")
target_include_directories(catalog_tests PRIVATE ${PROJECT_SOURCE_DIR}/bench)
if(NOT WIN32)
  # The image maker that the build runs, for the test that feeds it invalid documents.
  target_compile_definitions(catalog_tests PRIVATE ORV_CATIMAGE="$<TARGET_FILE:catimage>")
  add_dependencies(catalog_tests catimage)
  # The documents the embedded image was made of, which the image test builds from at run time.
  target_link_libraries(catalog_tests PRIVATE orv_catalogue_documents)
endif()

# The fast ranking paths against the reference over the whole embedded catalogue take longer than
# all the other catalogue tests together: a program of its own under the ctest label
# `differential`, so `ctest -LE differential` leaves them out while `make test` runs them. Under
# Wine they run with the other catalogue tests.
orv_test(catalog_differential_tests
  SOURCES
    catalog/differential_test.cpp
    ${PROJECT_SOURCE_DIR}/bench/reference_scoring.cpp
  LIBS orv_catalog
  LABELS differential
  WINDOWS catalog_tests)
if(NOT WIN32)
  target_include_directories(catalog_differential_tests PRIVATE ${PROJECT_SOURCE_DIR}/bench)
endif()
