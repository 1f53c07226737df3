# Message catalogues: snap_compile_catalogues(target OUTPUT_DIR dir SOURCES a.po ...) compiles
# each .po with gettext's msgfmt (checked) into dir/<name>.mo when target builds.
find_program(SNAP_MSGFMT msgfmt REQUIRED)

function(snap_compile_catalogues target)
  cmake_parse_arguments(C "" "OUTPUT_DIR" "SOURCES" ${ARGN})
  set(outputs)
  foreach(po IN LISTS C_SOURCES)
    get_filename_component(name ${po} NAME_WE)
    set(mo ${C_OUTPUT_DIR}/${name}.mo)
    add_custom_command(OUTPUT ${mo}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${C_OUTPUT_DIR}
                       COMMAND ${SNAP_MSGFMT} --check -o ${mo} ${po}
                       DEPENDS ${po} VERBATIM)
    list(APPEND outputs ${mo})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
