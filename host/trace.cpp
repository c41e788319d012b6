// The trace of a run. The animation is in host/animation.cpp, apart so that a build without
// giflib and libpng (the browser playground) can still trace. See trace.h.
#include "host/trace.h"

#include <cstdio>
#include <cstring>

#include "host/reference.h"
#include "pc98gfx/entries.h"

namespace pc98::host {

namespace {

// A literal longer than this is shown in a trace by its size alone.
constexpr size_t kTraceLiteralChars = 64;
} // namespace

void gather_planes(const uint8_t* const planes[3], std::vector<uint8_t>& dump) {
    dump.resize(kPlaneFileBytes);
    for (unsigned k = 0; k < 3; ++k)
        std::memcpy(dump.data() + k * kPlaneBytes, planes[k], kPlaneBytes);
}

void Observers::begin(const uint8_t* const planes[3]) {
    for (CallObserver* o : list_)
        o->begin(planes);
}

void Observers::after_call(const CallRecord& record) {
    for (CallObserver* o : list_)
        o->after_call(record);
}

void Trace::begin(const uint8_t* const planes[3]) {
    gather_planes(planes, before_);
}

void Trace::after_call(const CallRecord& rec) {
    // Counted plane by plane, each byte looked at only where the plane moved at all.
    size_t changed = 0;
    for (unsigned k = 0; k < 3; ++k) {
        uint8_t* was = before_.data() + k * kPlaneBytes;
        const uint8_t* now = rec.planes[k];
        if (std::memcmp(was, now, kPlaneBytes) == 0) continue;
        for (size_t i = 0; i < kPlaneBytes; ++i)
            changed += was[i] != now[i];
        std::memcpy(was, now, kPlaneBytes);
    }

    std::string& t = text_;
    t += file_;
    if (rec.call) t += ':' + std::to_string(rec.call->line);
    t += ": ";
    const Call* c = rec.call;
    if (!c) {
        t += "init_driver TAG=0xA55A (the silent handshake)";
    } else if (c->entry == kInitDriver) {
        const auto a = [&](unsigned k) { return script_.arg(*c, k); };
        char tag[8];
        std::snprintf(tag, sizeof tag, "0x%04X", unsigned(a(0)) & 0xFFFF);
        t += "init_driver TAG=";
        t += tag;
        if (c->arg_count > 1) t += " COUNT=" + std::to_string(a(1) & 0xFFFF);
    } else {
        t += kEntryInfo[c->entry].name;
        const auto a = [&](unsigned k) { return script_.arg(*c, k); };
        for (unsigned k = 0; k < c->arg_count; ++k) {
            t += ' ';
            t += argument_name(c->entry, k);
            t += '=';
            const bool data = kEntryInfo[c->entry].kinds[k] == 'd';
            const DataSpan* span = data ? &script_.spans[a(k)] : nullptr;
            std::string v = data ? argument_text(c->entry, k, 0, script_.bytes(*span), span->size)
                                 : argument_text(c->entry, k, uint16_t(a(k)), nullptr, 0);
            if (v.size() > kTraceLiteralChars) v = "<" + std::to_string(span->size) + " bytes>";
            t += v;
        }
    }
    t += " -> ";
    const size_t arrow = rec.result.find(" -> ");
    if (arrow == std::string_view::npos)
        t += '-';
    else
        t += rec.result.substr(arrow + 4);
    if (!rec.ok) t += " (the call failed)";
    t += " (" + std::to_string(changed) + (changed == 1 ? " plane byte" : " plane bytes") +
         " changed)\n";
}

} // namespace pc98::host
