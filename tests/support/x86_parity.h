// The same calls on two drivers: the native build with its fast paths off (the plain form, the
// oracle) and the real 16-bit image on an x86 engine, for differential tests of the image's own
// fast paths.
//
//   std::string why;
//   auto engine = X86Parity::engine("x86", why);
//   if (!engine) GTEST_SKIP() << why;
//   X86Parity p(engine);                  // both displays open, the whole screen as clip window
//   p.fill_planes(7);                     // the same pseudo-random planes in both
//   p.call("fill_rect", {3, 0, 100, 9});  // true when both accepted the call
//   EXPECT_EQ(p.difference(), "");        // planes and state, the first difference described
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "first_difference.h"
#include "harness/session.h"
#include "harness/x86_engine.h"
#include "plain_paths.h"
#include "state_text.h"

namespace pc98::testing {

// The engine's name as a test name: x86-strict as x86_strict.
inline std::string x86_engine_test_name(const ::testing::TestParamInfo<const char*>& info) {
    std::string n = info.param;
    for (char& c : n)
        if (c == '-') c = '_';
    return n;
}

class X86Parity {
  public:
    // The engine of that name (kX86EngineNames), or null with the reason.
    static std::shared_ptr<sim::FarCallEngine> engine(std::string_view name, std::string& why) {
        sim::X86Options o;
        if (!sim::x86_options_for(name, o)) {
            why = "no engine " + std::string(name);
            return nullptr;
        }
        return sim::make_x86_engine(o, &why);
    }

    // max_zoom: the largest zoom factor set_zoom may then set (open_display's argument).
    explicit X86Parity(std::shared_ptr<sim::FarCallEngine> e, uint16_t max_zoom = 1)
        : real_(options(std::move(e))) {
        for (sim::Session* s : {&native_, &real_}) {
            s->init_driver(0xA55A);
            s->call(sim::Session::entry_number("open_display"),
                    {s->host_alloc(2), max_zoom, s->host_alloc(1)});
        }
        call("set_clip_window", {0, 0, 639, 399});
    }

    // Calls the entry on both drivers (the native one on its plain paths); true when both
    // accepted it.
    bool call(std::string_view name, const std::vector<sim::Arg>& args) {
        const int n = sim::Session::entry_number(name);
        bool ok;
        {
            PlainPaths plain;
            ok = native_.call(n, args).ok;
        }
        return real_.call(n, args).ok && ok;
    }

    // The bytes in a new host area of both machines, at the same address on both.
    FarPtr host_bytes(const std::vector<uint8_t>& bytes) {
        const FarPtr at = native_.host_bytes(bytes);
        EXPECT_EQ(real_.host_bytes(bytes), at);
        return at;
    }
    // The bytes at the address on both machines.
    void write(FarPtr at, const std::vector<uint8_t>& bytes) {
        native_.write(at, bytes);
        real_.write(at, bytes);
    }

    // The same pseudo-random bytes in the planes of both machines.
    void fill_planes(uint32_t seed) {
        for (unsigned k = 0; k < 3; ++k) {
            std::vector<uint8_t> bytes(kPlaneBytes);
            for (uint8_t& b : bytes) {
                seed = seed * 1103515245u + 12345u;
                b = uint8_t(seed >> 16);
            }
            native_.write({0, kPlaneSegment[k]}, bytes);
            real_.write({0, kPlaneSegment[k]}, bytes);
        }
    }

    // Empty when the planes and the state agree; otherwise the first difference.
    std::string difference() {
        for (unsigned k = 0; k < 3; ++k) {
            if (std::memcmp(real_.plane(k), native_.plane(k), kPlaneBytes) == 0) continue;
            // The planes alone, in two megabytes, for the description of the first difference.
            std::vector<uint8_t> got(kAddressSpaceSize), want(kAddressSpaceSize);
            for (unsigned j = 0; j < 3; ++j) {
                const uint32_t at = uint32_t(kPlaneSegment[j]) << 4;
                std::memcpy(&got[at], real_.plane(j), kPlaneBytes);
                std::memcpy(&want[at], native_.plane(j), kPlaneBytes);
            }
            return "image / native: " + first_difference(got.data(), want.data());
        }
        const std::string a = state_text(real_.state()), b = state_text(native_.state());
        return a == b ? "" : first_difference(a, b, "image", "native");
    }

  private:
    static sim::SessionOptions options(std::shared_ptr<sim::FarCallEngine> e) {
        sim::SessionOptions o;
        o.engine = std::move(e);
        return o;
    }

    sim::Session native_;
    sim::Session real_;
};

} // namespace pc98::testing
