# win_resources(<target> <script.rc> [INCLUDE_DIRS <dirs>...] [DEFINES <name[=value]>...])
# Compiles the resource script with winrc at build time (again whenever the script, a file it
# includes or a file it names changes) and compiles the resulting table into <target>. A module
# takes one script; its table is exported as winplat_resources in the ELF section .winrsrc.
function(win_resources target script)
  cmake_parse_arguments(ARG "" "" "INCLUDE_DIRS;DEFINES" ${ARGN})
  get_filename_component(script_path ${script} ABSOLUTE)
  get_filename_component(script_name ${script} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${script_name}_rc.cpp)
  set(args)
  foreach(dir ${ARG_INCLUDE_DIRS})
    get_filename_component(dir_path ${dir} ABSOLUTE)
    list(APPEND args -I ${dir_path})
  endforeach()
  foreach(def ${ARG_DEFINES})
    list(APPEND args -D ${def})
  endforeach()
  add_custom_command(
    OUTPUT ${out}
    COMMAND winrc ${args} --depfile ${out}.d -o ${out} ${script_path}
    DEPENDS ${script_path} winrc
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${script}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  # A program exports its table too, so the loader finds it for GetModuleHandle(NULL).
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE "LINKER:--export-dynamic-symbol=winplat_resources")
  endif()
endfunction()
