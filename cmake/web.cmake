# The browser playground (a build with the Emscripten toolchain, cmake/emscripten.cmake): the
# driver core, the simulated machine and the host runner compiled to WebAssembly, and the static
# site around them. The target pc98gfx_web writes
#   site/index.html         the page, with worker.js, pc98gfx.js and pc98gfx.wasm beside it
#                           (needs http)
#   site/playground.html    the same page as one self-contained file that opens from disk
# web/build.sh configures, builds and serves it.
#
# The host tool's sources are those of the native tool less what only the command line needs
# (argument parsing and commands, output files, and the PNG and GIF encoders, which need libpng
# and libgif). The core is built as
# natively (no exceptions, no RTTI); the machine and the runner report a full host memory by
# throwing, so they and the link have exceptions on.

find_program(PC98_NODE node REQUIRED NO_CMAKE_FIND_ROOT_PATH)

# At -O2 em++ runs its JavaScript optimiser under node, which needs the acorn parser. Debian
# ships it as node-acorn under /usr/share/nodejs, where a node that did not come from Debian does
# not look: the links run with NODE_PATH pointing there.
if(NOT DEFINED ENV{NODE_PATH})
  find_path(PC98_ACORN_DIR acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(PC98_ACORN_DIR)
    set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${PC98_ACORN_DIR})
  endif()
endif()

file(GLOB PC98_WEB_SOURCES CONFIGURE_DEPENDS host/*.cpp)
list(FILTER PC98_WEB_SOURCES EXCLUDE REGEX ".*/host/(main|cli|tool|outfiles|png|animation)\\.cpp$")
list(APPEND PC98_WEB_SOURCES web/web_api.cpp)

target_compile_options(pc98gfx PRIVATE -fexceptions)
set(PC98_WEB_EXPORTS _pc98_run _pc98_rgba _pc98_planes _pc98_planes_size _pc98_results
  _pc98_diagnostics _pc98_notice _pc98_state _malloc _free)
list(JOIN PC98_WEB_EXPORTS "," PC98_WEB_EXPORTS)
# The module runs in a Web Worker. A failed allocation returns 0 to the worker (which reports it)
# and throws std::bad_alloc inside the runner (which reports it), rather than ending the module.
set(PC98_WEB_LINK -fexceptions -sMODULARIZE=1 -sEXPORT_NAME=createPc98 -sENVIRONMENT=web,worker
  -sALLOW_MEMORY_GROWTH=1 -sABORTING_MALLOC=0 -sEXPORTED_FUNCTIONS=${PC98_WEB_EXPORTS}
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8,lengthBytesUTF8)

set(PC98_SITE ${CMAKE_CURRENT_BINARY_DIR}/site)
# The page's module with pc98gfx.wasm beside it, and the single-file form that playground.html
# inlines.
add_library(pc98webobj OBJECT ${PC98_WEB_SOURCES})
target_link_libraries(pc98webobj PRIVATE pc98internal)
target_compile_options(pc98webobj PRIVATE -fexceptions)
add_executable(pc98gfx_wasm $<TARGET_OBJECTS:pc98webobj>)
add_executable(pc98gfx_wasm_single $<TARGET_OBJECTS:pc98webobj>)
foreach(t pc98gfx_wasm pc98gfx_wasm_single)
  target_link_libraries(${t} PRIVATE pc98gfx)
  target_link_options(${t} PRIVATE ${PC98_WEB_LINK})
endforeach()
target_link_options(pc98gfx_wasm_single PRIVATE -sSINGLE_FILE=1)
set_target_properties(pc98gfx_wasm PROPERTIES OUTPUT_NAME pc98gfx SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${PC98_SITE})
set_target_properties(pc98gfx_wasm_single PROPERTIES OUTPUT_NAME pc98gfx-single SUFFIX .js)

file(GLOB PC98_WEB_PAGE CONFIGURE_DEPENDS web/*.html web/*.css web/*.js examples/*.calls)
add_custom_command(OUTPUT ${PC98_SITE}/playground.html ${PC98_SITE}/examples.js
  COMMAND ${PC98_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web/assemble.mjs ${CMAKE_CURRENT_SOURCE_DIR}
    ${PC98_SITE} $<TARGET_FILE:pc98gfx_wasm_single>
  DEPENDS pc98gfx_wasm pc98gfx_wasm_single ${CMAKE_CURRENT_SOURCE_DIR}/web/assemble.mjs
    ${PC98_WEB_PAGE}
  COMMENT "Putting the playground's site together")
add_custom_target(pc98gfx_web ALL DEPENDS ${PC98_SITE}/playground.html)
