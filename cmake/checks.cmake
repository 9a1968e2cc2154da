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
  # The null check stays recoverable only so tools/ubsan.supp can skip the one finding inside Qt's
  # headers; UBSAN_OPTIONS=halt_on_error=1 (test.sh) still stops at every other one.
  set(qw_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize-recover=null
                        -fno-omit-frame-pointer)
  add_compile_options(${qw_sanitize_flags})
  add_link_options(${qw_sanitize_flags})
  # Position-dependent programs: every pointer in the sanitizers' per-check data would otherwise need a
  # load-time relocation, about a third of each test program's size on disk.
  add_link_options(-no-pie)
endif()

# Programs CI only compiles (the benchmarks, the gallery): in the sanitizer tree their own code is
# not instrumented, which halves what they cost to build; they still link the instrumented libraries.
function(qw_compiled_only target)
  if(QW_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
  endif()
endfunction()

# Programs no test runs (the program itself, the gallery): the plain tree builds them, so the
# sanitizer tree leaves them out of its default build (each is about 2 GB there).
function(qw_not_in_sanitizer_build target)
  if(QW_SANITIZE)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

# A unity build (-DCMAKE_UNITY_BUILD=ON) compiles .cpp files included into one another, and GCC then
# takes each .cpp's own anonymous-namespace types for types used in a header.
if(CMAKE_UNITY_BUILD)
  add_compile_options(-Wno-subobject-linkage)
endif()
