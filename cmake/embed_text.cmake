# Compiles a text file into the program: orv_embed_text(<target> <symbol> <file>) adds a source
# defining `extern const std::string_view <symbol>` with the file's bytes.
function(orv_embed_text target symbol file)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DSYMBOL=${symbol} -P ${PROJECT_SOURCE_DIR}/cmake/embed_text_run.cmake
    DEPENDS "${file}" ${PROJECT_SOURCE_DIR}/cmake/embed_text_run.cmake
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()
