# quorin_embed_file(TARGET SYMBOL FILE)
# Links the bytes of FILE into TARGET as read-only data, reachable from C++ as
#   extern "C" const unsigned char SYMBOL[]; extern "C" const unsigned char SYMBOL_end[];
# The assembler copies the file at build time; nothing is read at run time.
function(quorin_embed_file target symbol file)
  get_filename_component(file "${file}" ABSOLUTE)
  set(asm "${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.S")
  file(WRITE "${asm}.in"
".section .rodata.${symbol},\"a\",@progbits
.global ${symbol}
.global ${symbol}_end
.balign 16
${symbol}:
.incbin \"@EMBED_FILE@\"
${symbol}_end:
.byte 0
.section .note.GNU-stack,\"\",@progbits
")
  set(EMBED_FILE "${file}")
  configure_file("${asm}.in" "${asm}" @ONLY)
  set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${file}")
  target_sources(${target} PRIVATE "${asm}")
endfunction()
