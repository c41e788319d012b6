/* The real image: one segment of at most 64 KiB, as the host loads it.
 *
 *   0x0000  .header: the DriverHeader, init_driver behind it at PC98_INIT_DRIVER_OFFSET (its
 *           size follows from the number of entries: 0xDB with 52), the entry slots
 *           .text16, .text: the entry code, the C++ code
 *   pc98_code_paragraphs * 16: the data, paragraph aligned
 *           .driver_data (description, version, GraphicsBiosBlock at the native data offsets),
 *           .state_layout at data offset PC98_STATE_LAYOUT_OFFSET, constants, variables, zeroed
 *           variables, and the private stack
 *
 * Everything, the zeroed variables and the stack included, lies in the file: the host copies the
 * file into its block and clears nothing. The size init_driver reports follows the size rule:
 * the paragraphs of the code, plus the data offset of the last byte divided by 16, plus 2.
 */
/* The layout numbers, generated from their C++ definitions (target/gen_layout.cpp). */
INCLUDE layout.ld

OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(pc98_image_start)

/* The deepest call of the examples uses 760 bytes of stack; the rest is room for the interrupt
 * handlers that may run on it. */
PC98_STACK_BYTES = DEFINED(PC98_STACK_BYTES) ? PC98_STACK_BYTES : 0x800;

/* The size budget of the whole image in bytes (the build passes PC98_REAL_IMAGE_BUDGET). */
PC98_IMAGE_BUDGET = DEFINED(PC98_IMAGE_BUDGET) ? PC98_IMAGE_BUDGET : 0x10000;

SECTIONS
{
  . = 0;
  .text : {
    KEEP(*(.header))
    KEEP(*(.text16))
    *(.text .text.*)
  }
  . = ALIGN(16);
  pc98_data_start = .;
  .data : {
    KEEP(*(.driver_data))
    . = ALIGN(16);
    KEEP(*(.state_layout))
    *(.rodata .rodata.* .data.rel.ro .data.rel.ro.*)
    *(.data16)
    *(.data .data.*)
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(16);
    pc98_stack_bottom = .;
    . += PC98_STACK_BYTES;
    pc98_stack_top = .;
  }
  pc98_image_end = .;

  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  .fini_array : { *(.fini_array .fini_array.* .dtors .dtors.*) }
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.group) }
}

pc98_code_paragraphs = pc98_data_start / 16;
pc98_driver_paragraphs = pc98_code_paragraphs + (pc98_image_end - 1 - pc98_data_start) / 16 + 2;

ASSERT(pc98_init_driver == PC98_INIT_DRIVER_OFFSET, "init_driver follows the DriverHeader")
ASSERT(pc98_state_layout == pc98_data_start + PC98_STATE_LAYOUT_OFFSET, "the state layout record is at its data offset")
ASSERT(SIZEOF(.init_array) == 0, "the driver has no global constructors")
ASSERT(SIZEOF(.fini_array) == 0, "the driver has no global destructors")
ASSERT(pc98_image_end <= 0x10000, "the image must fit one 64 KiB segment")
ASSERT(pc98_image_end <= PC98_IMAGE_BUDGET, "the image passes its size budget PC98_REAL_IMAGE_BUDGET: see target/image_size.sh for the size per subsystem")
