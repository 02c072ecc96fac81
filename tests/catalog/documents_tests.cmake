# Checks on the generated catalogue documents. Include after tools/catgen is added.
add_executable(catalog_documents_test ${CMAKE_CURRENT_LIST_DIR}/documents_test.cpp)
target_compile_features(catalog_documents_test PRIVATE cxx_std_20)
target_compile_definitions(catalog_documents_test PRIVATE
  ORVELANT_CATALOGUE_DIR="${ORVELANT_CATALOGUE_DIR}" ORVELANT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(catalog_documents_test PRIVATE GTest::gtest_main nlohmann_json::nlohmann_json)
add_dependencies(catalog_documents_test catalogue_documents)
include(GoogleTest)
gtest_discover_tests(catalog_documents_test)

# A second run of the generator must give the same bytes.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/catgen_again.cmake [=[
execute_process(COMMAND ${CATGEN} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "catgen failed: ${rc}")
endif()
foreach(doc base.json presets.json imported.json)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${doc} ${REF}/${doc} RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "${doc} differs between two runs")
  endif()
endforeach()
]=])
add_test(NAME catalogue_documents_deterministic
  COMMAND ${CMAKE_COMMAND} -DCATGEN=$<TARGET_FILE:catgen> -DOUT=${CMAKE_CURRENT_BINARY_DIR}/catgen-again
          -DREF=${ORVELANT_CATALOGUE_DIR} -P ${CMAKE_CURRENT_BINARY_DIR}/catgen_again.cmake)
