# The headless UI driver, a static library any test program links (see orv_ui_test).
add_library(orv_ui_driver STATIC ${CMAKE_CURRENT_LIST_DIR}/ui_driver.cpp)
target_include_directories(orv_ui_driver PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(orv_ui_driver PUBLIC orv_screens orv_shell)

# A test program that drives the window headlessly: orv_test with the driver linked.
function(orv_ui_test name)
  orv_test(${name} LIBS orv_ui_driver ${ARGN})
endfunction()

orv_ui_test(shell_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/frame_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frame_snapshot_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/solid_fills_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/input_queue_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/probe_listing_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_channel_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_measures_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_state_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/save_all_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/disk_watch_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/note_draft_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/theme_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fonts_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/chrome_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/layout_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_drag_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_start_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/texts_arrived_test.cpp
  LIBS orv_standin_hosted
  WINDOWS shell_tests
  WINE_LEAVES_OUT
    shell/probe_listing_test.cpp shell/test_channel_test.cpp shell/save_all_test.cpp
    shell/disk_watch_test.cpp shell/fonts_test.cpp shell/layout_test.cpp shell/window_drag_test.cpp
    shell/app_start_test.cpp shell/texts_arrived_test.cpp
  WINE_SKIPPED screens_with_standins
    "the probe listing test uses POSIX files, the save and disk-watch tests a POSIX file size limit, and the layout and font tests the hosted stand-in. The test channel, window drag, app start and texts-arrived tests have not yet been run under Wine")

if(NOT WIN32)
  add_test(NAME shell.probe_ui
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/probe_test.sh $<TARGET_FILE:orvelant-native>
            ${CMAKE_CURRENT_LIST_DIR}/golden/probe_ui.txt)
endif()
