# Dear ImGui 1.86, built here from Debian's source package with 32-bit characters: the prebuilt
# library has 16-bit ones, and every text edit would turn code points above U+FFFF into U+FFFD.
# The sources, flags and stb use follow the package's own build; the backends are GLFW and
# OpenGL 3. The atlas is built by the package's FreeType builder (over Debian's FreeType),
# which draws every script's outlines the same way and colour glyphs. scripts/fetch-imgui fetches and verifies the source once into a cache folder.
# src/imgui/orv_imconfig.h holds the program's own build options.
set(ORV_IMGUI_VERSION "1.86+ds-1")
if(DEFINED ENV{ORVELANT_DEPS_CACHE})
  set(orv_deps_cache "$ENV{ORVELANT_DEPS_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(orv_deps_cache "$ENV{XDG_CACHE_HOME}/orvelant")
else()
  set(orv_deps_cache "$ENV{HOME}/.cache/orvelant")
endif()
set(ORV_IMGUI_DIR "${orv_deps_cache}/imgui-${ORV_IMGUI_VERSION}" CACHE PATH "Dear ImGui source folder")
if(NOT EXISTS "${ORV_IMGUI_DIR}/.verified")
  message(STATUS "Fetching the Dear ImGui source package")
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/fetch-imgui
    OUTPUT_VARIABLE orv_fetched OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE orv_fetch_rc)
  if(NOT orv_fetch_rc EQUAL 0)
    message(FATAL_ERROR "the Dear ImGui source package could not be fetched (scripts/fetch-imgui)")
  endif()
  set(ORV_IMGUI_DIR "${orv_fetched}" CACHE PATH "Dear ImGui source folder" FORCE)
endif()

if(NOT WIN32)
  find_path(ORV_STB_INCLUDE stb/stb_truetype.h REQUIRED)
  find_library(ORV_STB_LIB stb REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ORV_GLFW REQUIRED IMPORTED_TARGET glfw3)
endif()

add_library(orv_imgui STATIC
  ${ORV_IMGUI_DIR}/imgui.cpp
  ${ORV_IMGUI_DIR}/imgui_draw.cpp
  ${ORV_IMGUI_DIR}/imgui_tables.cpp
  ${ORV_IMGUI_DIR}/imgui_widgets.cpp
  ${ORV_IMGUI_DIR}/misc/cpp/imgui_stdlib.cpp
  ${ORV_IMGUI_DIR}/misc/freetype/imgui_freetype.cpp
  ${ORV_IMGUI_DIR}/backends/imgui_impl_glfw.cpp
  ${ORV_IMGUI_DIR}/backends/imgui_impl_opengl3.cpp
  ${PROJECT_SOURCE_DIR}/src/imgui/context.cpp)
target_include_directories(orv_imgui SYSTEM PUBLIC ${ORV_IMGUI_DIR} ${ORV_IMGUI_DIR}/misc/cpp
  ${ORV_IMGUI_DIR}/misc/freetype ${PROJECT_SOURCE_DIR}/src/imgui)
target_compile_definitions(orv_imgui PUBLIC IMGUI_USE_WCHAR32 "IMGUI_USER_CONFIG=\"orv_imconfig.h\""
  PRIVATE IMGUI_ENABLE_FREETYPE)
target_compile_options(orv_imgui PRIVATE -w -Wno-error)
# The toolkit's files are compiled one by one: its backends define the same names apart.
set_target_properties(orv_imgui PROPERTIES UNITY_BUILD OFF)
if(WIN32)
  # The cross build has no system stb: the toolkit's own copy of the rectangle packer, and the
  # window and font libraries linked in (cmake/windows/dependencies.cmake).
  target_link_libraries(orv_imgui PUBLIC orv::glfw orv::freetype)
  return()
endif()
target_compile_definitions(orv_imgui PRIVATE
  IMGUI_DISABLE_STB_RECT_PACK_IMPLEMENTATION "IMGUI_STB_RECT_PACK_FILENAME=<stb/stb_rect_pack.h>")
# The GLFW backend needs only the headers here: the window loads the library at run time.
target_include_directories(orv_imgui SYSTEM PRIVATE ${ORV_GLFW_INCLUDE_DIRS})
set_target_properties(orv_imgui PROPERTIES POSITION_INDEPENDENT_CODE ON)
# FreeType is loaded when the first atlas is baked (src/platform/freetype_library.cpp).
target_link_libraries(orv_imgui PUBLIC ${ORV_STB_LIB} orv_freetype ${CMAKE_DL_LIBS})
