// The state JSON of host/outputs.h. The PNG coding is in host/png.cpp.
#include "host/outputs.h"

namespace pc98::host {

namespace {

void put(std::string& s, long v) {
    s += std::to_string(v);
}
void pair(std::string& s, Point16 p) {
    s += "[";
    put(s, p.x);
    s += ", ";
    put(s, p.y);
    s += "]";
}
void window(std::string& s, Window16 w) {
    s += "[";
    put(s, w.xmin);
    s += ", ";
    put(s, w.ymin);
    s += ", ";
    put(s, w.xmax);
    s += ", ";
    put(s, w.ymax);
    s += "]";
}

} // namespace

// Signed fields (positions, windows, origins, cursor position and size) are written as signed
// numbers, the others as unsigned; the line breaks fall where the documented example has them.
std::string state_json(const DriverState& st) {
    std::string s;
    s += "{\"CurrentColor\": ";
    put(s, st.CurrentColor);
    s += ", \"ZoomFactor\": ";
    put(s, st.ZoomFactor);
    s += ", \"ScaleTableZoom\": ";
    put(s, st.ScaleTableZoom);
    s += ", \"CurrentPosition\": ";
    pair(s, st.CurrentPosition);
    s += ",\n \"ClipWindow\": ";
    window(s, st.ClipWindow);
    s += ", \"Origin\": ";
    pair(s, st.Origin);
    s += ", \"PlaneSelect\": ";
    put(s, st.PlaneSelect);
    s += ", \"WriteMode\": ";
    s += st.WriteMode == WriteModeId::Xor ? "\"XOR\"" : "\"OR\"";
    s += ",\n \"ColorMap\": [";
    for (int i = 0; i < 16; ++i) {
        if (i) s += ", ";
        put(s, st.ColorMap[i]);
    }
    s += "], \"DisplayOpen\": ";
    put(s, st.DisplayOpen);
    s += ",\n \"DrawStateSnapshot\": {\"colour\": ";
    put(s, st.Snapshot.colour);
    s += ", \"zoom\": ";
    put(s, st.Snapshot.zoom);
    s += ", \"position\": ";
    pair(s, st.Snapshot.position);
    s += ", \"window\": ";
    window(s, st.Snapshot.window);
    s += ",\n \"origin\": ";
    pair(s, st.Snapshot.origin);
    s += "}, \"cursor_x\": ";
    put(s, st.cursor_x);
    s += ", \"cursor_y\": ";
    put(s, st.cursor_y);
    s += ", \"cursor_visible\": ";
    put(s, st.cursor_visible);
    s += ", \"cursor_style\": ";
    put(s, st.cursor_style);
    s += ",\n \"cursor_size\": ";
    put(s, st.cursor_size);
    s += ", \"alt_symbol_pending\": ";
    put(s, st.alt_symbol_pending ? 1 : 0);
    s += ",\n \"ScreenAreaSave\": {\"address\": ";
    put(s, st.ScreenSave.address);
    s += ", \"bytes_per_row\": ";
    put(s, st.ScreenSave.bytes_per_row);
    s += ", \"rows\": ";
    put(s, st.ScreenSave.rows);
    s += ", \"saved\": ";
    put(s, st.ScreenSave.saved);
    s += "}}\n";
    return s;
}

} // namespace pc98::host
