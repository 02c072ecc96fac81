# The Workspace, Contract and Integrations screens, driven headlessly against the stand-in
# hosted workspace.
orv_ui_test(control_screens_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/control_screens_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/workspace/workspace_screen_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/contract/contract_screen_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/integrations/integrations_screen_test.cpp
  LIBS orv_control orv_standin_hosted
  WINE_SKIPPED screens_with_standins "the Workspace, Contract and Integrations screen tests need the hosted stand-in")
