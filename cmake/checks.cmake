# Checks CI turns on (see .ci/run); a plain developer build has neither.

# Warnings in our own code fail the build. Qt, QCoro, GoogleTest and the other libraries come in
# as system include folders, so their headers cannot trip it.
option(QW_WERROR "Treat compiler warnings as errors" OFF)
if(QW_WERROR)
  add_compile_options(-Werror)
endif()

# AddressSanitizer + UndefinedBehaviorSanitizer; undefined behaviour aborts instead of being
# reported and skipped, so a finding fails the test that hit it.
option(QW_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(QW_SANITIZE)
  set(qw_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${qw_sanitize_flags})
  add_link_options(${qw_sanitize_flags})
endif()

# Programs CI only compiles (the benchmarks, the gallery): in the sanitizer tree their own code is
# not instrumented, which halves what they cost to build; they still link the instrumented libraries.
function(qw_compiled_only target)
  if(QW_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
  endif()
endfunction()

# A unity build (the asan preset) compiles .cpp files included into one another, and GCC then
# takes each .cpp's own anonymous-namespace types for types used in a header.
if(CMAKE_UNITY_BUILD)
  add_compile_options(-Wno-subobject-linkage)
endif()
