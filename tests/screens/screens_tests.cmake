# Included from tests/CMakeLists.txt.
orv_test(screens_tests
  SOURCES
    screens/dry_pass_test.cpp
    screens/self_test_outcome_test.cpp
    screens/snippets_test.cpp
  LIBS orv_screens orv_catalog)
