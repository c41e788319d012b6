# The two libFuzzer targets (PC98_FUZZ=ON, clang only): entries_fuzz, sequences of entry calls
# with arbitrary words, pointers and host data; script_fuzz, the call-script parser and the
# runner on each script it accepts. fuzz/run.sh configures this and runs them.
#
# Everything is built with AddressSanitizer and UndefinedBehaviorSanitizer and the write guard.
# The driver core also carries execution counters (-fprofile-instr-generate), which the work meter
# of fuzz/fuzz_support.h sums; no profile is written, and indirect calls are not profiled (that
# would need the profile runtime). Coverage for the fuzzer goes to the core and the parser only:
# the machine, the guard and the runner are not what is explored, and their loops over the 1 MiB
# would only slow each call.

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "PC98_FUZZ needs clang with libFuzzer (Debian: clang, libclang-rt-14-dev, "
    "libfuzzer-14-dev), not ${CMAKE_CXX_COMPILER_ID}")
endif()
if(NOT TARGET pc98host)
  message(FATAL_ERROR "PC98_FUZZ needs the host tool's sources (PC98_BUILD_TOOL)")
endif()

target_compile_options(pc98core PRIVATE
  -fsanitize=fuzzer-no-link -fprofile-instr-generate -mllvm -disable-vp=true)
set_property(SOURCE host/script.cpp TARGET_DIRECTORY pc98host
  APPEND PROPERTY COMPILE_OPTIONS -fsanitize=fuzzer-no-link)

option(PC98_FUZZ_COVERAGE "With PC98_FUZZ: coverage mapping in the core, the profile runtime linked"
  OFF)
if(PC98_FUZZ_COVERAGE)
  target_compile_options(pc98core PRIVATE -fcoverage-mapping)
endif()

foreach(name entries script)
  add_executable(${name}_fuzz fuzz/${name}_fuzz.cpp)
  target_link_libraries(${name}_fuzz PRIVATE pc98host)
  target_compile_options(${name}_fuzz PRIVATE -fsanitize=fuzzer-no-link)
  target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer
    $<$<BOOL:${PC98_FUZZ_COVERAGE}>:-fprofile-instr-generate>)
endforeach()
