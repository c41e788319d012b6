// Tests on the simulated machine: a Session with the driver loaded and initialised, and calls of
// typed entries that go either straight to the procedure or through the binary far-call path.
//
//   class MyTest : public pc98::testing::SessionTest {};      // one path, the typed one
//   class MyTest : public pc98::testing::BothPathsTest {};    // TEST_P, run for both paths
//   INSTANTIATE_BOTH_PATHS(MyTest);
//   ... run<&pc98::set_color>(3); uint8_t c = run<&pc98::get_color>();
//
// run<F>(args...) calls entry F with the arguments of its typed signature (after the
// DriverState). On the binary path it pushes them, far-calls the EntryTable offset and converts
// AL / AX / DX:AX back to F's result type; a refused call fails the test.
#pragma once

#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "harness/session.h"
#include "pc98gfx/entries.h"

namespace pc98::testing {

// The EntryTable number of the entry procedure F.
template <auto F> int entry_number_of() {
    using Any = void (*)();
#define PC98_FIND_ENTRY(num, name, bytes, result, kinds, names, contract, params)                  \
    if (reinterpret_cast<Any>(F) == reinterpret_cast<Any>(&name)) return num;
    PC98_ENTRY_LIST(PC98_FIND_ENTRY)
#undef PC98_FIND_ENTRY
    return -1;
}

inline sim::Arg to_arg(FarPtr p) {
    return sim::Arg(p);
}
template <class T> sim::Arg to_arg(T v) {
    static_assert(std::is_integral_v<T>);
    return sim::Arg(int32_t(v));
}

// Runs the scope of one typed call under the Session's write guard (when it has one), with the
// far pointers among the arguments that the entry writes through as its out-areas. A finding
// goes to the guard's handler.
class GuardedCall {
  public:
    template <class... A> GuardedCall(sim::Session& s, int entry, std::tuple<A...> args) : s_(s) {
        sim::WriteGuard* g = s.write_guard();
        if (!g || entry < 0) return;
        const char* kinds = kEntryInfo[entry].kinds;
        std::vector<FarPtr> outs;
        size_t k = 0;
        std::apply(
            [&](auto... a) {
                [[maybe_unused]] auto take = [&](auto v) {
                    if constexpr (std::is_same_v<decltype(v), FarPtr>)
                        if (kinds[k] == 'o') outs.push_back(v);
                    ++k;
                };
                (take(a), ...);
            },
            args);
        g->begin(s.state(), entry, outs.data(), outs.size());
    }
    GuardedCall(const GuardedCall&) = delete;
    GuardedCall& operator=(const GuardedCall&) = delete;
    ~GuardedCall() {
        if (sim::WriteGuard* g = s_.write_guard(); g && g->active()) g->end(s_.state());
    }

  private:
    sim::Session& s_;
};

class EntryCaller {
  public:
    EntryCaller(sim::Session& s, bool binary) : s_(s), binary_(binary) {}
    bool binary() const { return binary_; }

    template <auto F, class... A> auto run(A... args) {
        using R = decltype(F(std::declval<DriverState&>(), args...));
        const int n = entry_number_of<F>();
        if (!binary_) {
            // The typed call runs under the Session's write guard as a far call does.
            GuardedCall guarded(s_, n, std::make_tuple(args...));
            return F(s_.state(), args...);
        }
        sim::CallResult r = s_.call(n, {to_arg(args)...});
        EXPECT_TRUE(r.ok) << "entry " << n << ": " << r.error();
        if constexpr (std::is_same_v<R, uint8_t>)
            return r.al();
        else if constexpr (std::is_same_v<R, uint16_t>)
            return r.ax;
        else if constexpr (std::is_same_v<R, FarPtr>)
            return r.dx_ax();
        else
            static_assert(std::is_void_v<R>);
    }

  private:
    sim::Session& s_;
    bool binary_;
};

// A fresh driver, handshake done (tag 0xA55A: no resize, no notice), logs cleared.
class SessionTestBase {
  protected:
    sim::Session s;
    DriverState& st = s.state();
    sim::Machine& m = s.machine();

    SessionTestBase() {
        s.init_driver(0xA55A);
        m.clear_logs();
    }
    // A host out-area preset with `fill` bytes.
    FarPtr out(size_t bytes, uint8_t fill = 0xEE) {
        FarPtr p = s.host_alloc(bytes);
        for (size_t i = 0; i < bytes; ++i)
            s.write8(far_add(p, uint16_t(i)), fill);
        return p;
    }
};

class SessionTest : public ::testing::Test, public SessionTestBase {
  protected:
    EntryCaller calls{s, false};
    template <auto F, class... A> auto run(A... args) { return calls.run<F>(args...); }
};

class BothPathsTest : public ::testing::TestWithParam<bool>, public SessionTestBase {
  protected:
    EntryCaller calls{s, GetParam()};
    template <auto F, class... A> auto run(A... args) { return calls.run<F>(args...); }
};

inline std::string path_name(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Binary" : "Typed";
}

#define INSTANTIATE_BOTH_PATHS(Suite)                                                              \
    INSTANTIATE_TEST_SUITE_P(Paths, Suite, ::testing::Bool(), ::pc98::testing::path_name)

} // namespace pc98::testing
