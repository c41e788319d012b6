// The state JSON of host/outputs.h. The PNG coding is in host/png.cpp.
#include "host/outputs.h"

#include <string_view>
#include <type_traits>

namespace pc98::host {

namespace {

// The fields the state file leaves out: the buffers' addresses and the working storage.
bool left_out(std::string_view name) {
    for (std::string_view n : {"ScaleTable", "scale_table_entries", "WorkBuffer", "WorkBufferUpper",
                               "ArrowSave", "TextBuffer"})
        if (name == n) return true;
    return false;
}

// The fields that start a line, where the documented example breaks its lines.
bool starts_line(std::string_view name) {
    for (std::string_view n :
         {"ClipWindow", "ColorMap", "DrawStateSnapshot", "origin", "cursor_size", "ScreenAreaSave"})
        if (name == n) return true;
    return false;
}

// One JSON object from visit_fields: integers as their type's signed or unsigned value, points
// and windows as arrays, byte tables as arrays, the other records as objects.
struct JsonObject {
    std::string& s;
    bool first = true;

    template <class T> void operator()(const char* name, const T& v) {
        if (left_out(name)) return;
        s += first ? "" : starts_line(name) ? ",\n " : ", ";
        first = false;
        s += '"';
        s += name;
        s += "\": ";
        if constexpr (std::is_integral_v<T>) {
            if (std::string_view(name) == "alt_symbol_pending") { // a flag: set unless 0
                s += v ? "1" : "0";
                return;
            }
        }
        value(v);
    }

    template <class T> void value(const T& v) {
        if constexpr (std::is_same_v<T, WriteModeId>) {
            s += v == WriteModeId::Xor ? "\"XOR\"" : "\"OR\"";
        } else if constexpr (std::is_same_v<T, Point16> || std::is_same_v<T, Window16>) {
            const char* sep = "[";
            visit_fields(v, [&](const char*, auto c) {
                s += sep;
                s += std::to_string(c);
                sep = ", ";
            });
            s += "]";
        } else if constexpr (std::is_array_v<T>) {
            const char* sep = "[";
            for (auto c : v) {
                s += sep;
                s += std::to_string(c);
                sep = ", ";
            }
            s += "]";
        } else if constexpr (kHasFields<const T>) {
            s += "{";
            visit_fields(v, JsonObject{s});
            s += "}";
        } else {
            s += std::to_string(v);
        }
    }
};

} // namespace

std::string state_json(const DriverState& st) {
    std::string s = "{";
    visit_fields(st, JsonObject{s});
    s += "}\n";
    return s;
}

} // namespace pc98::host
