# cmake -DDIR=<src/lib> -DSTAMP=<file> -P check_includes.cmake
# Fails when a file under DIR includes through "..": a relative climb ("../ui/x.h") reaches
# a folder its library's include roots do not offer, so it would slip past the layers.
file(GLOB_RECURSE files ${DIR}/*.cpp ${DIR}/*.h)
set(found "")
foreach(f ${files})
  file(STRINGS ${f} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.[/\\\\]")
  foreach(hit ${hits})
    file(RELATIVE_PATH shown ${DIR}/.. ${f})
    string(STRIP "${hit}" hit)
    string(APPEND found "\n  ${shown}: ${hit}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Include a layer's header by its layer name (\"core/x.h\"), never through \"..\":${found}")
endif()
file(TOUCH ${STAMP})
