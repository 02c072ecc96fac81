# Real-window tests: each starts its own Xvfb. Screenshots land in the build folder; every suite
# is told where the hosted stand-in and the Ovix stand-in programs are.
set(ORV_SCREENSHOTS ${CMAKE_BINARY_DIR}/screenshots)
function(orv_gui_test name script)
  add_test(NAME ${name} COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/${script})
  set_tests_properties(${name} PROPERTIES
    LABELS gui
    TIMEOUT 900
    ENVIRONMENT "ORV_BINARY=$<TARGET_FILE:orvelant-native>;ORV_SCREENSHOTS=${ORV_SCREENSHOTS};ORVELANT_STANDIN_HOSTED=$<TARGET_FILE:orv_standin_hosted_server>;ORV_OVIX_SERVE_BINARY=$<TARGET_FILE:ovix-serve>")
endfunction()
orv_gui_test(gui.window window_test.py)
orv_gui_test(gui.control_screens control_screens_test.py)
orv_gui_test(gui.connect_workbench connect_workbench_test.py)
orv_gui_test(gui.brain_settings brain_settings_test.py)
orv_gui_test(gui.pipelines_screens pipelines_screens_test.py)
orv_gui_test(gui.catalogue_screens catalogue_screens_test.py)
orv_gui_test(gui.ovix ovix_test.py)
orv_gui_test(gui.multiscript_input multiscript_input_test.py)
orv_gui_test(gui.scripts_drawn scripts_drawn_test.py)
orv_gui_test(gui.idle idle_test.py)
orv_gui_test(gui.agent_live agent_live_test.py)
orv_gui_test(gui.controls controls_test.py)
orv_gui_test(gui.unsaved_note unsaved_note_test.py)
orv_gui_test(gui.big_brain big_brain_test.py)
# Its layouts run on a worker below normal priority, which a busy machine leaves a sliver of a
# core: the suite waits on the layout's steps for as long as they move, and this limit is only
# for a hang (at a load of 45 on 8 cores it took 887 s).
set_tests_properties(gui.big_brain PROPERTIES TIMEOUT 1800)
orv_gui_test(gui.loose_ends loose_ends_test.py)
orv_gui_test(gui.full_disk full_disk_test.py)
orv_gui_test(gui.special_files special_files_test.py)
orv_gui_test(gui.loose_ends_more loose_ends_more_test.py)
orv_gui_test(gui.everyday_keys everyday_keys_test.py)
