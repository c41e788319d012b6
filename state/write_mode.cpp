// The write mode: the two writer tables, and the three mode entries that swap them.
//
// Every mode-following writer exists once per combining operation (raster/writers.h). A mode
// entry points DriverState::writers at the table of its mode, with interrupts disabled for the
// whole switch so that no caller at interrupt time sees the map and the writers half changed;
// interrupts are enabled afterwards in every case.
#include <array>
#include <type_traits>
#include <utility>

#include "pc98gfx/entries.h"
#include "raster/writers.h"
#include "state/colour.h"

namespace pc98 {

namespace {

#if defined(PC98_SMALL_CODE) && !defined(PC98_REAL_MODE)
// The native build with the image's code choices: each entry of a table first records the state
// it draws on, from which the one body per writer takes the write mode (drawing_state()).
template <auto Writer> struct Entered;
template <class... A, void (*Writer)(DriverState&, A...)> struct Entered<Writer> {
    static void call(DriverState& st, A... a) {
        g_drawing_state = &st;
        Writer(st, a...);
    }
};
template <auto Writer> constexpr auto entry() {
    return &Entered<Writer>::call;
}
#else
template <auto Writer> constexpr auto entry() {
    return Writer;
}
#endif

#if !defined(PC98_SMALL_CODE)
// The one-dot writers of Op, for each set of planes in turn.
template <class Op, unsigned... Planes>
constexpr decltype(Writers::plot_dot) dot_writers(std::integer_sequence<unsigned, Planes...>) {
    return {&raster::plot_dot_t<Op, Planes>...};
}
#endif

template <class Op> constexpr Writers make_writers() {
    // put_point and put_pixel are one writer.
    return Writers {
        entry<&raster::put_pixel_t<Op>>(), entry<&raster::put_pixel_t<Op>>(),
            entry<&raster::put_offset_dots_t<Op>>(), entry<&raster::raster_line_t<Op>>(),
            entry<&raster::raster_span_pairs_t<Op>>(), entry<&raster::raster_dashed_line_t<Op>>(),
            entry<&raster::raster_fill_rect_t<Op>>(), entry<&text::draw_char_cell_t<Op>>(),
            entry<&text::draw_char_run_t<Op>>(), entry<&text::blit_rows_t<Op>>(),
#if !defined(PC98_SMALL_CODE)
            dot_writers<Op>(std::make_integer_sequence<unsigned, kPlaneSets>{}),
            &raster::raster_circle_rows_t<Op>,
#endif
    };
}

} // namespace

void select_writers(DriverState& st, WriteModeId mode) {
    st.WriteMode = mode;
    st.writers = mode == WriteModeId::Or ? &kOrWriters : &kXorWriters;
}

namespace {

void set_plain_mode(DriverState& st, WriteModeId mode) {
    disable_interrupts(*st.platform);
    for (unsigned i = 0; i < 16; ++i)
        st.ColorMap[i] = state::kDefaultColorMap[i];
    select_writers(st, mode);
    enable_interrupts(*st.platform);
}

} // namespace

#if defined(PC98_SMALL_CODE) && !defined(PC98_REAL_MODE)
thread_local const DriverState* g_drawing_state = nullptr;
#endif

const Writers kOrWriters = make_writers<OrOp>();
// With one body per writer (the 16-bit image's code choices) both tables hold the same bodies, and
// the XorOp instances, referenced nowhere, are left out of the image by the linker.
const Writers kXorWriters = make_writers<std::conditional_t<kOneWriterBody, OrOp, XorOp>>();

void set_or_mode(DriverState& st) {
    set_plain_mode(st, WriteModeId::Or);
}
void set_xor_mode(DriverState& st) {
    set_plain_mode(st, WriteModeId::Xor);
}

void set_xor_highlight(DriverState& st) {
    disable_interrupts(*st.platform);
    const uint8_t highlight = state::kDefaultColorMap[15];
    for (unsigned i = 1; i < 16; ++i)
        st.ColorMap[i] = highlight;
    st.PlaneSelect = state::kPlaneMaskTable[highlight];
    select_writers(st, WriteModeId::Xor);
    enable_interrupts(*st.platform);
}

} // namespace pc98
