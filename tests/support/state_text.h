// A text form of every DriverState field (from visit_fields) and of the writers in use, for
// comparing two states in tests with a readable difference on failure:
// EXPECT_EQ(state_text(before), state_text(after)).
#pragma once

#include <sstream>
#include <string>
#include <type_traits>

#include "pc98gfx/driver_state.h"

namespace pc98::testing {

// One line per field, records written field by field under their dotted name.
struct StateLines {
    std::ostringstream& o;
    std::string prefix;

    template <class T> void operator()(const char* name, const T& v) {
        if constexpr (kHasFields<const T>) {
            visit_fields(v, StateLines{o, prefix + name + "."});
        } else {
            o << prefix << name;
            if constexpr (std::is_array_v<T>)
                for (auto c : v)
                    o << " " << +c;
            else if constexpr (std::is_enum_v<T>)
                o << " " << +std::underlying_type_t<T>(v);
            else
                o << " " << +v;
            o << "\n";
        }
    }
};

inline std::string state_text(const DriverState& st) {
    std::ostringstream o;
    visit_fields(st, StateLines{o, ""});
    o << "writers " << static_cast<const void*>(st.writers) << "\n";
    return o.str();
}

} // namespace pc98::testing
