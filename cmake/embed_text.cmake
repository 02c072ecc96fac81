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

# The assembler lines an embedding object needs for a read-only section named after `name`:
# sets <prefix>_RODATA (the section and its flags), <prefix>_APART (the alignment that goes at
# the section's start and end), <prefix>_HIDE (what goes before a symbol to keep it inside the
# program) and <prefix>_STACK_NOTE in the caller's scope. PE objects have their own section
# flags, a smaller largest alignment, no symbol visibility and no stack note.
#
# The embedded data lies apart from the program's other read-only data by a whole window of the
# pages the system maps in around each one touched (64 KiB on Linux), so that reading the
# program's own constants does not bring in fonts, certificates or catalogue texts beside them.
function(orv_embed_directives prefix name)
  if(WIN32)
    set(${prefix}_RODATA ".rdata$orv_${name},\"dr\"" PARENT_SCOPE)
    set(${prefix}_APART "  .balign 4096" PARENT_SCOPE)
    set(${prefix}_HIDE "  # " PARENT_SCOPE)
    set(${prefix}_STACK_NOTE "" PARENT_SCOPE)
  else()
    set(${prefix}_RODATA ".rodata.orv_${name},\"a\"" PARENT_SCOPE)
    set(${prefix}_APART "  .balign 65536" PARENT_SCOPE)
    set(${prefix}_HIDE "  .hidden " PARENT_SCOPE)
    set(${prefix}_STACK_NOTE "  .section .note.GNU-stack,\"\",@progbits" PARENT_SCOPE)
  endif()
endfunction()
