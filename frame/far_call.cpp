// The thunks of the binary entry: one per entry, generated from the parameter types of the typed
// procedure, and the dispatch by code offset.
#include "frame/far_call.h"

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "frame/image.h"
#include "pc98gfx/entries.h"

namespace pc98::frame {

namespace {

// Stack bytes of one argument: a far pointer takes two words, anything else one.
template <class T> constexpr uint16_t arg_bytes() {
    return std::is_same_v<T, FarPtr> ? 4 : 2;
}

// The bytes of a far call on the host stack, from its return address on: read in place when
// they lie in one run of memory (one look-up for the whole block), else word by word.
struct ArgBlock {
    const Platform& p;
    FarPtr at;
    const uint8_t* run;
    uint16_t word(uint16_t k) const {
        return run != nullptr ? uint16_t(run[k] | run[k + 1] << 8) : far_read16(p, far_add(at, k));
    }
};

// The argument k bytes into a block (ArgBlock, or the real image's copy of the arguments).
template <class T, class Block> T read_arg(const Block& b, uint16_t k) {
    if constexpr (std::is_same_v<T, FarPtr>) {
        return FarPtr{b.word(k), b.word(uint16_t(k + 2))};
    } else if constexpr (std::is_same_v<T, uint8_t>) {
        return uint8_t(b.word(k)); // the low byte of its slot
    } else {
        static_assert(std::is_same_v<T, int16_t> || std::is_same_v<T, uint16_t>);
        return T(b.word(k));
    }
}

template <class... A> constexpr uint16_t total_arg_bytes() {
    return (uint16_t(0) + ... + arg_bytes<A>());
}

// Distance of argument k from the last argument: the bytes of the arguments pushed after it.
template <class... A> constexpr std::array<uint16_t, sizeof...(A)> arg_positions() {
    constexpr std::array<uint16_t, sizeof...(A)> sizes = {arg_bytes<A>()...};
    std::array<uint16_t, sizeof...(A)> at{};
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        uint16_t above = 0;
        for (std::size_t j = k + 1; j < sizes.size(); ++j)
            above = uint16_t(above + sizes[j]);
        at[k] = above;
    }
    return at;
}

template <class R> void store_result(FarCallRegs& r, R v) {
    if constexpr (std::is_same_v<R, uint8_t>) {
        r.ax = uint16_t((r.ax & 0xFF00) | v);
    } else if constexpr (std::is_same_v<R, uint16_t>) {
        r.ax = v;
    } else {
        static_assert(std::is_same_v<R, FarPtr>);
        r.ax = v.off;
        r.dx = v.seg;
    }
}

template <class R, class... A, std::size_t... I>
void invoke(R (*f)(DriverState&, A...), DriverState& st, FarCallRegs& r,
            std::index_sequence<I...>) {
    constexpr auto at = arg_positions<A...>();
    constexpr uint16_t bytes = uint16_t(4 + total_arg_bytes<A...>());
    const FarPtr top{r.sp, r.ss};
    const ArgBlock b{*st.platform, top, far_span(*st.platform, top, bytes)};
    const uint16_t ip = b.word(0);
    const uint16_t cs = b.word(2);
    if constexpr (std::is_void_v<R>) {
        f(st, read_arg<A>(b, uint16_t(4 + at[I]))...);
    } else {
        store_result(r, f(st, read_arg<A>(b, uint16_t(4 + at[I]))...));
    }
    r.ip = ip;
    r.cs = cs;
    r.sp = uint16_t(r.sp + 4 + total_arg_bytes<A...>());
}

template <class R, class... A>
void invoke(R (*f)(DriverState&, A...), DriverState& st, FarCallRegs& r) {
    invoke(f, st, r, std::index_sequence_for<A...>{});
}

template <class R, class... A> constexpr uint16_t stack_bytes(R (*)(DriverState&, A...)) {
    return total_arg_bytes<A...>();
}

template <auto F> void thunk(DriverState& st, FarCallRegs& r) {
    invoke(F, st, r);
}

using Thunk = void (*)(DriverState&, FarCallRegs&);

// The generated unpacking must remove exactly the argument bytes of the EntryTable.
#define PC98_CHECK_BYTES(num, name, bytes, result, kinds, names, contract, params)                 \
    static_assert(stack_bytes(&name) == bytes, #name ": argument bytes");
PC98_ENTRY_LIST(PC98_CHECK_BYTES)
#undef PC98_CHECK_BYTES
static_assert(stack_bytes(&init_driver) == 4);

// Index: the entry number + 1 (0: init_driver).
#define PC98_THUNK(num, name, bytes, result, kinds, names, contract, params) &thunk<&name>,
constexpr std::array<Thunk, kEntryCount + 1> kThunks = {&thunk<&init_driver>,
                                                        PC98_ENTRY_LIST(PC98_THUNK)};
#undef PC98_THUNK

// The registers of a result as one value, DX:AX: AH 0 for a byte result, 0:0 for none.
template <class R> uint32_t result_bits(R v) {
    if constexpr (std::is_same_v<R, FarPtr>) {
        return v.off | uint32_t(v.seg) << 16;
    } else {
        static_assert(std::is_same_v<R, uint8_t> || std::is_same_v<R, uint16_t>);
        return v;
    }
}

// The procedure on the arguments of a block that holds the arguments alone (the last one at 0)
// and names the state they are for, made from `from`; its result as DX:AX.
template <class Block, class R, class... A, std::size_t... I, class... From>
uint32_t invoke_block(R (*f)(DriverState&, A...), std::index_sequence<I...>, From... from) {
    constexpr auto at = arg_positions<A...>();
    const Block b{from...};
    if constexpr (std::is_void_v<R>) {
        f(b.state(), read_arg<A>(b, at[I])...);
        return 0;
    } else {
        return result_bits(f(b.state(), read_arg<A>(b, at[I])...));
    }
}

template <class Block, class R, class... A, class... From>
uint32_t invoke_block(R (*f)(DriverState&, A...), From... from) {
    return invoke_block<Block>(f, std::index_sequence_for<A...>{}, from...);
}

#if defined(PC98_REAL_MODE)
// The real image: the entry code (target/entry.asm) has copied the entry's argument bytes from
// the host stack to pc98_real_args, and the thunk reads each argument from there once, as a
// word of the image's own data. The far return, the registers and the stack are the entry
// code's; the thunk returns DX:AX (AH 0 for a byte result, 0:0 for none).
struct RealArgs {
    DriverState& state() const { return real_image_state; }
    uint16_t word(uint16_t k) const { return pc98_real_args[k / 2]; }
};

template <auto F> uint32_t real_thunk() {
    return invoke_block<RealArgs>(F);
}
#else
// The arguments in one run of the simulated memory, read in place.
struct RunArgs {
    DriverState* st;
    const uint8_t* at;
    DriverState& state() const { return *st; }
    uint16_t word(uint16_t k) const { return uint16_t(at[k] | at[k + 1] << 8); }
};

template <auto F> uint32_t run_thunk(DriverState& st, const uint8_t* args) {
    return invoke_block<RunArgs>(F, &st, args);
}
#endif

} // namespace

#if defined(PC98_REAL_MODE)
uint16_t pc98_real_args[kRealArgWords];

#define PC98_REAL_THUNK(num, name, bytes, result, kinds, names, contract, params)                  \
    &real_thunk<&name>,
const RealThunk kRealThunks[kEntryCount + 1] = {&real_thunk<&init_driver>,
                                                PC98_ENTRY_LIST(PC98_REAL_THUNK)};
#undef PC98_REAL_THUNK

#define PC98_ARG_WORDS(num, name, bytes, result, kinds, names, contract, params) uint8_t(bytes / 2),
const uint8_t pc98_arg_words[kEntryCount + 1] = {uint8_t(stack_bytes(&init_driver) / 2),
                                                 PC98_ENTRY_LIST(PC98_ARG_WORDS)};
#undef PC98_ARG_WORDS
#define PC98_CHECK_ROOM(num, name, bytes, result, kinds, names, contract, params)                  \
    static_assert(bytes <= 2 * kRealArgWords, #name ": room for the arguments");
PC98_ENTRY_LIST(PC98_CHECK_ROOM)
#undef PC98_CHECK_ROOM
#else
#define PC98_RUN_THUNK(num, name, bytes, result, kinds, names, contract, params) &run_thunk<&name>,
const RunThunk kRunThunks[kEntryCount + 1] = {&run_thunk<&init_driver>,
                                              PC98_ENTRY_LIST(PC98_RUN_THUNK)};
#undef PC98_RUN_THUNK
#endif

FarCallTarget far_call_target(uint16_t offset, int* number) {
    const unsigned slot = call_slot(offset);
    if (slot == kNoSlot) return FarCallTarget::NoEntry;
    if (slot == 0) return FarCallTarget::InitDriver;
    if (number) *number = int(slot - 1);
    return FarCallTarget::Entry;
}

void far_call_entry(DriverState& st, int number, FarCallRegs& regs) {
    kThunks[size_t(number + 1)](st, regs);
}

bool far_call(DriverState& st, uint16_t offset, FarCallRegs& regs) {
    int number = 0;
    switch (far_call_target(offset, &number)) {
    case FarCallTarget::InitDriver:
        far_call_entry(st, -1, regs);
        return true;
    case FarCallTarget::Entry:
        far_call_entry(st, number, regs);
        return true;
    case FarCallTarget::NoEntry:
        break;
    }
    return false;
}

} // namespace pc98::frame
