# The real 16-bit driver image, and the emulated CPU that runs it in the tests and the host tool.
#
# The image (pc98gfx.drv in the build directory) is the driver core compiled a second time, by
# GCC for a 386 in real mode (-m16: 32-bit code with operand and address size prefixes), linked
# with the entry code of target/entry.asm into one flat segment (target/driver.ld). It is built
# when nasm and a GCC that can compile with -m16 (the i386 multilib headers) are present, and is
# skipped otherwise without failing the native build (-DPC98_BUILD_REAL_IMAGE=OFF skips it too).
#
# The x86 engine (harness/x86_engine.cpp) uses Unicorn when libunicorn is found; without it the
# engine reports that it is unavailable and its tests skip (-DPC98_USE_UNICORN=OFF: the same).

include(CheckCXXSourceCompiles)

option(PC98_BUILD_REAL_IMAGE "Build the real 16-bit image when its tools are present"
  ${PROJECT_IS_TOP_LEVEL})
option(PC98_USE_UNICORN "Build the x86 engine when libunicorn is present" ON)

# -mregparm=3: the first three arguments of every call in registers (smaller calls and
# prologues); the procedures that the assembly code calls or defines are declared regparm(0).
set(PC98_REAL_FLAGS
  -m16 -march=i386 -Os -mregparm=3 -ffreestanding -fno-exceptions -fno-rtti -fno-pie -fno-pic
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector
  -fno-threadsafe-statics -fno-use-cxa-atexit -mno-mmx -mno-sse -mno-sse2 -mno-80387
  -mpreferred-stack-boundary=2 -fcf-protection=none -fno-tree-loop-distribute-patterns
  -fwrapv-pointer -malign-data=abi -ffunction-sections -fdata-sections
  -Wall -Wextra)
if(PC98_WERROR)
  list(APPEND PC98_REAL_FLAGS -Werror)
endif()

# The image may not grow past this many bytes: the link fails beyond it. One body per writer and
# arguments in registers brought it to 48,832 bytes; the budget leaves room for the string-store
# and wide-mask paths that the drawing primitives take in the image, and stays well below the
# 61,328 bytes of the image that switched to 4 GiB segment limits. Raise it only for a reason.
set(PC98_REAL_IMAGE_BUDGET 52000 CACHE STRING "Largest size of the real image in bytes")

find_program(PC98_NASM nasm)
find_program(PC98_LD NAMES ld.bfd ld)
find_program(PC98_OBJCOPY objcopy)

set(PC98_REAL_IMAGE "")
if(PC98_BUILD_REAL_IMAGE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND PC98_NASM AND PC98_LD
   AND PC98_OBJCOPY)
  set(CMAKE_REQUIRED_FLAGS "-m16 -march=i386 -ffreestanding")
  set(CMAKE_REQUIRED_QUIET ON)
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY) # compile only: there is no 16-bit libc
  check_cxx_source_compiles("#include <cstdint>\n#include <array>\nint main() { return 0; }"
    PC98_HAVE_M16)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_QUIET)
  unset(CMAKE_TRY_COMPILE_TARGET_TYPE)
endif()

set(PC98_TARGET_DIR ${CMAKE_CURRENT_SOURCE_DIR}/target)
set(PC98_TARGET_OUT ${CMAKE_BINARY_DIR}/target)

# The layout numbers of the header (from the entry count), the entry numbers and the call list
# codes, written for the linker script (layout.ld) and for nasm (layout.inc) by a native program
# from the C++ definitions.
if(PC98_HAVE_M16 OR (PC98_NASM AND PC98_BUILD_REAL_IMAGE))
  add_executable(pc98_gen_layout ${PC98_TARGET_DIR}/gen_layout.cpp)
  target_include_directories(pc98_gen_layout PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/include ${CMAKE_CURRENT_SOURCE_DIR})
  set(PC98_LAYOUT_FILES ${PC98_TARGET_OUT}/layout.ld ${PC98_TARGET_OUT}/layout.inc)
  add_custom_command(OUTPUT ${PC98_LAYOUT_FILES}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PC98_TARGET_OUT}
    COMMAND pc98_gen_layout ${PC98_TARGET_OUT}
    DEPENDS pc98_gen_layout
    COMMENT "Generating the image's layout numbers for the linker script and nasm")
endif()

if(PC98_HAVE_M16)
  set(PC98_REAL_IMAGE ${CMAKE_BINARY_DIR}/pc98gfx.drv)

  # The header, the entry slots and the driver data block, generated from frame/image.h.
  add_executable(pc98_gen_stubs ${PC98_TARGET_DIR}/gen_stubs.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/frame/image.cpp ${CMAKE_CURRENT_SOURCE_DIR}/frame/entry_info.cpp)
  target_include_directories(pc98_gen_stubs PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/include ${CMAKE_CURRENT_SOURCE_DIR})
  add_custom_command(OUTPUT ${PC98_TARGET_OUT}/stubs.inc
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PC98_TARGET_OUT}
    COMMAND pc98_gen_stubs ${PC98_TARGET_OUT}/stubs.inc
    DEPENDS pc98_gen_stubs
    COMMENT "Generating the real image's header and entry slots")
  add_custom_command(OUTPUT ${PC98_TARGET_OUT}/entry.o
    COMMAND ${PC98_NASM} -f elf32 -I${PC98_TARGET_OUT}/ -o ${PC98_TARGET_OUT}/entry.o
            ${PC98_TARGET_DIR}/entry.asm
    DEPENDS ${PC98_TARGET_DIR}/entry.asm ${PC98_TARGET_OUT}/stubs.inc
    COMMENT "Assembling the real image's entry code")

  # The core, compiled for the 16-bit target. The native byte image is not part of it.
  set(PC98_REAL_SOURCES ${PC98_CORE_SOURCES})
  list(FILTER PC98_REAL_SOURCES EXCLUDE REGEX ".*/frame/image\\.cpp$")
  add_library(pc98real OBJECT ${PC98_REAL_SOURCES} ${PC98_TARGET_DIR}/runtime.cpp)
  target_include_directories(pc98real PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/include ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(pc98real PRIVATE PC98_REAL_MODE=1)
  # Replace, not add to, the directory's options: no sanitizers in the 16-bit code.
  set_property(TARGET pc98real PROPERTY COMPILE_OPTIONS ${PC98_REAL_FLAGS})

  add_custom_command(OUTPUT ${PC98_REAL_IMAGE} ${PC98_TARGET_OUT}/pc98gfx.map
    COMMAND ${PC98_LD} -m elf_i386 --no-warn-rwx-segments --gc-sections
            --defsym=PC98_IMAGE_BUDGET=${PC98_REAL_IMAGE_BUDGET} -L ${PC98_TARGET_OUT}
            -T ${PC98_TARGET_DIR}/driver.ld -Map ${PC98_TARGET_OUT}/pc98gfx.map
            -o ${PC98_TARGET_OUT}/pc98gfx.elf ${PC98_TARGET_OUT}/entry.o
            $<TARGET_OBJECTS:pc98real>
    COMMAND ${PC98_OBJCOPY} -O binary ${PC98_TARGET_OUT}/pc98gfx.elf ${PC98_REAL_IMAGE}
    COMMAND bash ${PC98_TARGET_DIR}/image_size.sh ${PC98_TARGET_OUT}/pc98gfx.map
    DEPENDS ${PC98_TARGET_OUT}/entry.o $<TARGET_OBJECTS:pc98real> ${PC98_TARGET_DIR}/driver.ld
            ${PC98_TARGET_OUT}/layout.ld ${PC98_TARGET_DIR}/image_size.sh
    COMMAND_EXPAND_LISTS
    COMMENT "Linking the real image pc98gfx.drv")
  add_custom_target(pc98gfx_real_image ALL DEPENDS ${PC98_REAL_IMAGE})

  # The image's code holds no instruction that runs differently in virtual-8086 mode
  # (target/scan_privileged.sh), and the scan finds each kind it looks for.
  find_program(PC98_OBJDUMP objdump)
  find_program(PC98_NM nm)
  if(PC98_OBJDUMP AND PC98_NM)
    add_test(NAME RealImage.NoPrivilegedInstruction
      COMMAND bash ${PC98_TARGET_DIR}/scan_privileged.sh ${PC98_OBJDUMP} ${PC98_NM}
              ${PC98_TARGET_OUT}/pc98gfx.elf)
    add_test(NAME RealImage.ScanFindsEachKindOfInstruction
      COMMAND bash ${PC98_TARGET_DIR}/scan_privileged_test.sh ${PC98_OBJDUMP} ${PC98_NM}
              ${PC98_NASM})
  endif()
  add_dependencies(pc98gfx_real_image pc98real)
  if(TARGET pc98gfx_tests)
    add_dependencies(pc98gfx_tests pc98gfx_real_image)
  endif()
  message(STATUS "pc98gfx: building the real image ${PC98_REAL_IMAGE}")
elseif(PC98_BUILD_REAL_IMAGE)
  message(STATUS "pc98gfx: no real image (needs GCC with the -m16 multilib headers, nasm, ld, "
    "objcopy)")
else()
  message(STATUS "pc98gfx: no real image (PC98_BUILD_REAL_IMAGE is off)")
endif()

# HOST.COM, the DOS host program that runs the image under a real DOS (target/dosbox/host.asm),
# and the DOSBox runs of the examples in the tests when dosbox is installed.
if(PC98_NASM AND PC98_BUILD_REAL_IMAGE)
  set(PC98_DOS_HOST ${CMAKE_BINARY_DIR}/HOST.COM)
  add_custom_command(OUTPUT ${PC98_DOS_HOST}
    COMMAND ${PC98_NASM} -f bin -I${PC98_TARGET_OUT}/ -o ${PC98_DOS_HOST}
            ${PC98_TARGET_DIR}/dosbox/host.asm
    DEPENDS ${PC98_TARGET_DIR}/dosbox/host.asm ${PC98_TARGET_OUT}/layout.inc
    COMMENT "Assembling the DOS host program HOST.COM")
  add_custom_target(pc98gfx_dos_host ALL DEPENDS ${PC98_DOS_HOST})
  find_program(PC98_DOSBOX dosbox)
  if(PC98_DOSBOX AND PC98_REAL_IMAGE AND TARGET pc98gfx_tests)
    add_dependencies(pc98gfx_tests pc98gfx_dos_host)
    target_compile_definitions(pc98gfx_tests PRIVATE PC98_DOSBOX="${PC98_DOSBOX}"
      PC98_DOS_HOST="${PC98_DOS_HOST}")
    message(STATUS "pc98gfx: DOSBox runs with ${PC98_DOSBOX}")
  endif()
endif()

# A library the x86 engine uses when present (NAME: UNICORN, CAPSTONE): found by its header and
# library, linked to pc98gfx with PC98_HAVE_<NAME> defined when the option allows it.
function(pc98_engine_library name header library what)
  find_path(PC98_${name}_INCLUDE ${header})
  find_library(PC98_${name}_LIBRARY ${library})
  if(PC98_USE_${name} AND PC98_${name}_INCLUDE AND PC98_${name}_LIBRARY)
    target_include_directories(pc98gfx PRIVATE ${PC98_${name}_INCLUDE})
    target_compile_definitions(pc98gfx PRIVATE PC98_HAVE_${name}=1)
    target_link_libraries(pc98gfx PRIVATE ${PC98_${name}_LIBRARY})
    message(STATUS "pc98gfx: ${what} with ${PC98_${name}_LIBRARY}")
  else()
    message(STATUS "pc98gfx: no ${what} (lib${library} not found)")
  endif()
endfunction()

pc98_engine_library(UNICORN unicorn/unicorn.h unicorn "x86 engine")
# The counter estimates 80386 clocks with the Capstone decoder (libcapstone-dev,
# harness/x86_cycles.cpp); without it the counter counts instructions only.
option(PC98_USE_CAPSTONE "Estimate 80386 clocks in the x86 engine's counter when libcapstone is present" ON)
pc98_engine_library(CAPSTONE capstone/capstone.h capstone "80386 clock estimate")
