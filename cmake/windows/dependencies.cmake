# The libraries of the Windows build, from the folder scripts/windows-deps fills
# (ORVELANT_WINDOWS_DEPS), as the same targets the Linux build finds on the system.
set(ORVELANT_WINDOWS_DEPS "" CACHE PATH "Folder of the cross-built dependencies (scripts/windows-deps)")
if(NOT EXISTS "${ORVELANT_WINDOWS_DEPS}/.built")
  message(FATAL_ERROR "ORVELANT_WINDOWS_DEPS must name the folder scripts/windows-deps prints")
endif()
set(deps ${ORVELANT_WINDOWS_DEPS})

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${deps}/include)

add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE ${deps}/include)
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)

add_library(ICU::uc STATIC IMPORTED)
set_target_properties(ICU::uc PROPERTIES IMPORTED_LOCATION ${deps}/lib/libicuuc.a)
target_include_directories(ICU::uc SYSTEM INTERFACE ${deps}/include)
target_compile_definitions(ICU::uc INTERFACE U_STATIC_IMPLEMENTATION)

add_library(simdjson::simdjson STATIC IMPORTED)
set_target_properties(simdjson::simdjson PROPERTIES IMPORTED_LOCATION ${deps}/lib/libsimdjson.a)
target_include_directories(simdjson::simdjson SYSTEM INTERFACE ${deps}/include)

# The window's libraries, from their own folder (scripts/windows-deps --window); OpenGL is the
# system's own.
set(ORVELANT_WINDOWS_WINDOW_DEPS "" CACHE PATH "Folder of the window's cross-built libraries (scripts/windows-deps --window)")
if(ORVELANT_WINDOWS_WINDOW_DEPS)
  if(NOT EXISTS "${ORVELANT_WINDOWS_WINDOW_DEPS}/.built")
    message(FATAL_ERROR "ORVELANT_WINDOWS_WINDOW_DEPS must name the folder scripts/windows-deps --window prints")
  endif()
  set(window_deps ${ORVELANT_WINDOWS_WINDOW_DEPS})
  add_library(orv::glfw STATIC IMPORTED)
  set_target_properties(orv::glfw PROPERTIES IMPORTED_LOCATION ${window_deps}/lib/libglfw3.a)
  target_include_directories(orv::glfw SYSTEM INTERFACE ${window_deps}/include)
  target_link_libraries(orv::glfw INTERFACE opengl32 gdi32)
  add_library(orv::png STATIC IMPORTED)
  set_target_properties(orv::png PROPERTIES IMPORTED_LOCATION ${window_deps}/lib/libpng16.a)
  target_link_libraries(orv::png INTERFACE /usr/x86_64-w64-mingw32/lib/libz.a)
  add_library(orv::freetype STATIC IMPORTED)
  set_target_properties(orv::freetype PROPERTIES IMPORTED_LOCATION ${window_deps}/lib/libfreetype.a)
  target_include_directories(orv::freetype SYSTEM INTERFACE ${window_deps}/include/freetype2)
  target_link_libraries(orv::freetype INTERFACE orv::png)
endif()

set(GTest_DIR ${deps}/lib/cmake/GTest)
list(APPEND CMAKE_FIND_ROOT_PATH ${deps})

# One executable with nothing beside it: the compiler's runtime linked in.
add_link_options(-static -static-libgcc -static-libstdc++)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

# The tests run under Wine through a script that gives them a prefix of their own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/windows-run)
