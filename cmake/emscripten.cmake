# Toolchain file for the browser build: Emscripten's own CMake toolchain, found from em++ on the
# PATH (Debian's emscripten keeps it in /usr/share/emscripten) or from EMSCRIPTEN_ROOT / EMSDK.
#
#   cmake --preset web      (or: cmake -B build-web --toolchain cmake/emscripten.cmake)

set(PC98_EMSCRIPTEN_ROOT "$ENV{EMSCRIPTEN_ROOT}")
if(NOT PC98_EMSCRIPTEN_ROOT AND DEFINED ENV{EMSDK})
  set(PC98_EMSCRIPTEN_ROOT "$ENV{EMSDK}/upstream/emscripten")
endif()
if(NOT PC98_EMSCRIPTEN_ROOT)
  find_program(PC98_EM_CONFIG em-config)
  if(PC98_EM_CONFIG)
    execute_process(COMMAND ${PC98_EM_CONFIG} EMSCRIPTEN_ROOT
      OUTPUT_VARIABLE PC98_EMSCRIPTEN_ROOT OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
set(PC98_EMSCRIPTEN_TOOLCHAIN "${PC98_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")
if(NOT EXISTS "${PC98_EMSCRIPTEN_TOOLCHAIN}")
  message(FATAL_ERROR "Emscripten not found (Debian: apt-get install --no-install-recommends "
    "emscripten; or set EMSCRIPTEN_ROOT)")
endif()
include("${PC98_EMSCRIPTEN_TOOLCHAIN}")
