# The subsystems, one folder each, bottom to top, and the folders whose headers each one's
# code may include. This is the one declaration of the stack: CMakeLists.txt makes each
# folder a library that links exactly the folders named on its line, the build fails on an
# include of a folder its line does not name (cmake/check_layers.cmake), and README.md's
# Layout table is checked against it (cmake/check_readme_layout.cmake).
#
# A line may name only folders declared on the lines above it, so the stack has no cycle.
# A new folder is one line, placed above the first folder that includes it.
#
# HEADERS_ONLY: a folder whose headers are included but whose code is never linked in.

set(GEOSHIFT_LAYERS)

function(geoshift_folder name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "HEADERS_ONLY" "" "INCLUDES")
  foreach(used IN LISTS arg_INCLUDES)
    if(NOT used IN_LIST GEOSHIFT_LAYERS)
      message(FATAL_ERROR "cmake/layers.cmake: ${name}/ may include ${used}/, which is not "
                          "declared on a line above it")
    endif()
  endforeach()
  set(GEOSHIFT_LAYERS ${GEOSHIFT_LAYERS} ${name} PARENT_SCOPE)
  set(GEOSHIFT_LAYER_${name}_INCLUDES ${arg_INCLUDES} PARENT_SCOPE)
  set(GEOSHIFT_LAYER_${name}_HEADERS_ONLY ${arg_HEADERS_ONLY} PARENT_SCOPE)
endfunction()

# The error-text catalogue's interface: the program loads the library at run time.
geoshift_folder(catalogue  HEADERS_ONLY)
geoshift_folder(host       INCLUDES catalogue)
geoshift_folder(consolehost INCLUDES host)
geoshift_folder(core       INCLUDES host)
geoshift_folder(numeric)
geoshift_folder(text       INCLUDES core numeric)
geoshift_folder(files      INCLUDES core host text)
geoshift_folder(console    INCLUDES consolehost core files text)
geoshift_folder(print      INCLUDES console core files numeric)
geoshift_folder(conversion INCLUDES core files numeric print text)
geoshift_folder(objects    INCLUDES conversion core numeric print text)
geoshift_folder(fit        INCLUDES console conversion core host)
geoshift_folder(run        INCLUDES console consolehost core files host text)
geoshift_folder(parallel   INCLUDES console conversion core files host text)
geoshift_folder(driver     INCLUDES console consolehost conversion core files host objects parallel run text)
# The picture of a map's move (--svg): the map walked before and after, drawn as SVG.
geoshift_folder(drawing    INCLUDES conversion driver files host text)
geoshift_folder(cli        INCLUDES console consolehost drawing driver files fit host parallel run text)
