# The Windows program's resources: the version block, the manifest and icon group 101, generated
# from the names and version of QuillburyIdentity.cmake.

include("${CMAKE_CURRENT_LIST_DIR}/QuillburyIdentity.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/QuillburyIcon.cmake")

set(QB_WINDOWS_RESOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../windows_host/win32/resources")
cmake_path(NORMAL_PATH QB_WINDOWS_RESOURCE_DIR)

# qb_add_windows_resources(<target> [ICON_IMAGES <png>...]): compiles the program's resource
# script into the target. The icon is packed from the given images, or rendered here when none
# are given.
function(qb_add_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ICON_IMAGES")
  if(NOT arg_ICON_IMAGES)
    qb_render_icon_images(arg_ICON_IMAGES)
  endif()
  qb_pack_icon(ico ${arg_ICON_IMAGES})

  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources")
  set(QB_MANIFEST_FILE "${dir}/${target}.manifest")
  set(QB_ICON_FILE "${ico}")
  configure_file("${QB_WINDOWS_RESOURCE_DIR}/program.manifest.in" "${QB_MANIFEST_FILE}" @ONLY)
  configure_file("${QB_WINDOWS_RESOURCE_DIR}/program.rc.in" "${dir}/${target}.rc" @ONLY)

  # The script names the icon and the manifest; rebuild it when either changes.
  set_source_files_properties("${dir}/${target}.rc" PROPERTIES
    OBJECT_DEPENDS "${ico};${QB_MANIFEST_FILE}")
  target_sources(${target} PRIVATE "${dir}/${target}.rc")
  if(MSVC)
    # The script carries the manifest; the linker must not add a default one.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()
