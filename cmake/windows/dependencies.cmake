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

set(GTest_DIR ${deps}/lib/cmake/GTest)
list(APPEND CMAKE_FIND_ROOT_PATH ${deps})

# One executable with nothing beside it: the compiler's runtime linked in.
add_link_options(-static -static-libgcc -static-libstdc++)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

# The tests run under Wine through a script that gives them a prefix of their own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/windows-run)
