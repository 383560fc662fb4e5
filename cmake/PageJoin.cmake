# vimora_join_page(<root> <stamp variable>): a build step that joins <root>/page/ into
# <root>/dist/app.html (tools/join_page.cmake) and sets the variable to its stamp, the file a step
# that reads the joined document depends on. The document itself is the step's by-product: the
# join leaves it untouched when its bytes stay the same, so nothing downstream runs again for
# nothing, and the stamp still records that the join ran.
function(vimora_join_page root stamp_variable)
  file(GLOB parts CONFIGURE_DEPENDS ${root}/page/*)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/page-joined.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    BYPRODUCTS ${root}/dist/app.html
    COMMAND ${CMAKE_COMMAND} -DPAGE=${root}/page -DOUTPUT=${root}/dist/app.html -DSTAMP=${stamp}
            -P ${root}/tools/join_page.cmake
    DEPENDS ${parts} ${root}/tools/join_page.cmake
    COMMENT "Joining page/ into dist/app.html"
    VERBATIM)
  set(${stamp_variable} ${stamp} PARENT_SCOPE)
endfunction()
