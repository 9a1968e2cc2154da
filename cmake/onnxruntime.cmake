# The photo cut-out opens ONNX Runtime at run time from lib/libonnxruntime.so.1 beside the
# program that uses it. tools/install-deps.sh puts the npm package's Linux library here.
set(QW_ONNXRUNTIME_LIBRARY
    ${CMAKE_SOURCE_DIR}/.deps/onnxruntime/node_modules/onnxruntime-node/bin/napi-v3/linux/x64/libonnxruntime.so.1.17.0)

# qw_onnxruntime_beside(DIR): copies the library to DIR/lib when the install step left it.
function(qw_onnxruntime_beside dir)
  if(EXISTS ${QW_ONNXRUNTIME_LIBRARY})
    configure_file(${QW_ONNXRUNTIME_LIBRARY} ${dir}/lib/libonnxruntime.so.1 COPYONLY)
  else()
    message(STATUS "ONNX Runtime not installed (tools/install-deps.sh): the photo cut-out stays unavailable")
  endif()
endfunction()
