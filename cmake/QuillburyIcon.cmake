# The program's icon: the logo in assets/ rendered at seven sizes (rsvg-convert, Debian
# librsvg2-bin) and, for Windows, packed into one .ico of 32-bit images (icotool, Debian
# icoutils). The same images are the window icon on every platform.

set(QB_ICON_SIZES 16 24 32 48 64 128 256)
set(QB_ICON_LOGO "${CMAKE_CURRENT_LIST_DIR}/../assets/images/app_logo.png")
cmake_path(NORMAL_PATH QB_ICON_LOGO)

# qb_render_icon_images(<var> [SIZES <size>...]): adds the commands that render the images into
# <binary dir>/icon and sets <var> to their paths (icon_16.png … icon_256.png, or the sizes given).
function(qb_render_icon_images out_var)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SIZES")
  if(NOT arg_SIZES)
    set(arg_SIZES ${QB_ICON_SIZES})
  endif()
  find_program(QB_RSVG_CONVERT rsvg-convert REQUIRED)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/icon")
  # The logo is a bitmap; a one-element SVG beside a copy of it lets rsvg-convert scale it.
  set(svg "${dir}/app_icon.svg")
  file(CONFIGURE OUTPUT "${svg}" @ONLY CONTENT
[[<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"
     width="512" height="512" viewBox="0 0 512 512">
  <image width="512" height="512" xlink:href="app_logo.png"/>
</svg>
]])
  # One copy of the logo for all sizes: a copy per size let parallel builds write it at once.
  set(logo "${dir}/app_logo.png")
  get_property(copied DIRECTORY PROPERTY QB_ICON_LOGO_COPIED)
  if(NOT copied)
    add_custom_command(OUTPUT "${logo}"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "${QB_ICON_LOGO}" "${logo}"
      DEPENDS "${QB_ICON_LOGO}"
      COMMENT "Copying the logo for the icon"
      VERBATIM)
    set_property(DIRECTORY PROPERTY QB_ICON_LOGO_COPIED TRUE)
  endif()
  set(images)
  foreach(size ${arg_SIZES})
    set(png "${dir}/icon_${size}.png")
    add_custom_command(OUTPUT "${png}"
      COMMAND "${QB_RSVG_CONVERT}" --width=${size} --height=${size} --format=png
              --output "${png}" "${svg}"
      DEPENDS "${logo}" "${svg}"
      COMMENT "Rendering the ${size} px icon"
      VERBATIM)
    list(APPEND images "${png}")
  endforeach()
  set(${out_var} "${images}" PARENT_SCOPE)
endfunction()

# qb_pack_icon(<var> <images>...): adds the command that packs the images into
# <binary dir>/icon/app_icon.ico, every one at 32 bits per pixel, and sets <var> to its path.
function(qb_pack_icon out_var)
  find_program(QB_ICOTOOL icotool REQUIRED)
  set(ico "${CMAKE_CURRENT_BINARY_DIR}/icon/app_icon.ico")
  add_custom_command(OUTPUT "${ico}"
    COMMAND "${QB_ICOTOOL}" --create --bit-depth=32 --output "${ico}" ${ARGN}
    DEPENDS ${ARGN}
    COMMENT "Packing the program's icon"
    VERBATIM)
  set(${out_var} "${ico}" PARENT_SCOPE)
endfunction()
