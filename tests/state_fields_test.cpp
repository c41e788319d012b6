// visit_fields is the one list of the DriverState's fields: it reaches every byte of the state
// data exactly once (so a field left out of it, or listed twice, is caught here), and what is
// derived from it (the state file's JSON, the tests' state text) follows every field it lists.
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "host/outputs.h"
#include "pc98gfx/driver_state.h"
#include "support/state_text.h"

namespace pc98 {
namespace {

// Counts, for every byte of the state data, how many listed fields cover it.
struct Coverage {
    const uint8_t* base;
    std::vector<int>& count;
    template <class T> void operator()(const char*, const T& v) {
        if constexpr (kHasFields<const T>) {
            visit_fields(v, Coverage{base, count});
        } else {
            const size_t at = size_t(reinterpret_cast<const uint8_t*>(&v) - base);
            for (size_t i = 0; i < sizeof v; ++i)
                ++count.at(at + i);
        }
    }
};

TEST(StateFields, EveryByteOfTheStateDataIsListedOnce) {
#if defined(__has_builtin) && __has_builtin(__builtin_clear_padding)
    // The padding of the record: the bytes that __builtin_clear_padding zeroes.
    DriverState st;
    std::memset(static_cast<void*>(&st), 0xFF, sizeof st);
    __builtin_clear_padding(&st);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&st);
    std::vector<int> count(kStateDataBytes);
    visit_fields(st, Coverage{bytes, count});
    for (size_t i = 0; i < kStateDataBytes; ++i)
        EXPECT_EQ(count[i], bytes[i] == 0 ? 0 : 1) << "state data byte 0x" << std::hex << i;
#else
    GTEST_SKIP() << "this compiler cannot tell the padding";
#endif
}

// Flips the lowest bit of the last byte of every listed field.
struct Touch {
    template <class T> void operator()(const char*, T& v) {
        if constexpr (kHasFields<T>)
            visit_fields(v, Touch{});
        else
            reinterpret_cast<uint8_t*>(&v)[sizeof v - 1] ^= 1;
    }
};

// Every field changes the state text; the fields of the state file change its JSON.
TEST(StateFields, DerivedFormsFollowEveryField) {
    const DriverState fresh;
    const std::string text = testing::state_text(fresh), json = host::state_json(fresh);
    int fields = 0, in_json = 0;
    DriverState probe;
    visit_fields(probe, [&](const char* name, auto& field) {
        ++fields;
        DriverState st;
        // The same field of `st`: at the same offset as in `probe`.
        auto& f = *reinterpret_cast<std::remove_reference_t<decltype(field)>*>(
            reinterpret_cast<uint8_t*>(&st) +
            (reinterpret_cast<uint8_t*>(&field) - reinterpret_cast<uint8_t*>(&probe)));
        Touch{}(name, f);
        EXPECT_NE(testing::state_text(st), text) << name;
        if (host::state_json(st) != json) ++in_json;
    });
    EXPECT_EQ(fields, 24);
    EXPECT_EQ(in_json, 18); // the 18 keys of the state file
}

} // namespace
} // namespace pc98
