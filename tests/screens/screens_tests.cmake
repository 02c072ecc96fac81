# Included from tests/CMakeLists.txt.
orv_test(screens_tests
  SOURCES
    screens/dry_pass_test.cpp
    screens/self_test_outcome_test.cpp
    screens/self_test_test.cpp
    screens/snippets_test.cpp
    screens/tool_entries_test.cpp
  LIBS orv_screens orv_catalog)
target_compile_definitions(screens_tests PRIVATE ORV_NATIVE_BINARY="$<TARGET_FILE:orvelant-native>")
add_dependencies(screens_tests orvelant-native)
