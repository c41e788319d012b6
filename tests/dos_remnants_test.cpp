// What a block DOS hands out holds. The WorkBuffer is not cleared when it is allocated, so the
// host can read whatever the memory held before. DOS's own bookkeeping must not be among it: the
// size word of an MCB that once stood there counts to the top of conventional memory, which lies
// at a different distance from the driver's blocks on each engine (the images differ in size),
// and the same calls would leave different WorkBuffer bytes on each engine.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/session.h"
#include "harness/x86_engine.h"
#include "pc98gfx/driver_state.h"

namespace pc98 {
namespace {

// One step of a sequence: a change of DOS's memory or a buffer entry.
struct Step {
    enum Kind { FreeMemory, Damage, Refuse, AllocBuffers, OpenDisplay } kind;
    uint32_t value = 0; // paragraphs free, the refused request's number, or max_zoom
};

struct RemnantCase {
    const char* name;
    std::vector<Step> steps;
};

// Each sequence sets the free memory twice, so that the reservation of the first setting (an MCB
// whose size word reaches the top of memory) is given back and merged into the free block below
// it; a WorkBuffer then lands over where that MCB stood.
const RemnantCase kCases[] = {
    {"the WorkBuffer at the bottom of the free block",
     {{Step::FreeMemory, 163}, {Step::FreeMemory, 1026}, {Step::AllocBuffers, 1}}},
    {"the WorkBuffer below a ScaleTable, after three settings",
     {{Step::FreeMemory, 5125},
      {Step::FreeMemory, 163},
      {Step::FreeMemory, 5125},
      {Step::AllocBuffers, 8191}}},
    {"open_display on a damaged chain whose probe DOS refused with 8",
     {{Step::FreeMemory, 163},
      {Step::FreeMemory, 1026},
      {Step::Damage},
      {Step::Refuse, 0},
      {Step::OpenDisplay, 1}}},
};

TEST(DosRemnants, NoMcbLeftInAFreshWorkBufferOnAnyEngine) {
    std::vector<std::pair<std::string, std::shared_ptr<sim::FarCallEngine>>> engines = {
        {"native", nullptr}};
    std::string why;
    for (const char* name : sim::kX86EngineNames) {
        sim::X86Options o;
        sim::x86_options_for(name, o);
        if (auto x86 = sim::make_x86_engine(o, &why)) engines.emplace_back(name, x86);
    }
    for (const RemnantCase& c : kCases) {
        std::vector<uint8_t> native_buffer;
        for (const auto& [engine_name, engine] : engines) {
            const std::string what = engine_name + ", " + c.name;
            sim::SessionOptions o;
            o.engine = engine;
            sim::Session s(o);
            ASSERT_TRUE(s.init_driver(0xA55A).call.ok) << what;
            const FarPtr ws = s.host_alloc(2), status = s.host_alloc(1);
            for (const Step& step : c.steps) {
                switch (step.kind) {
                case Step::FreeMemory:
                    ASSERT_TRUE(s.machine().set_free_memory(step.value)) << what;
                    break;
                case Step::Damage:
                    s.machine().damage_mcb_chain();
                    break;
                case Step::Refuse:
                    s.machine().fail_allocation(step.value);
                    break;
                case Step::AllocBuffers:
                case Step::OpenDisplay:
                    ASSERT_TRUE(s.call(step.kind == Step::OpenDisplay ? 0 : 2,
                                       {ws, int32_t(step.value), status})
                                    .ok)
                        << what;
                    break;
                }
            }
            const uint16_t seg = s.state().WorkBuffer.seg;
            ASSERT_NE(seg, 0) << what << ": the sequence ends with a WorkBuffer";
            const std::vector<uint8_t> buffer = s.read({0, seg}, kWorkBufferBytes);
            // Nothing was drawn: the memory was never written but by DOS.
            for (size_t i = 0; i < buffer.size(); ++i)
                if (buffer[i] != 0) {
                    ADD_FAILURE() << what << ": WorkBuffer byte " << i << " is " << int(buffer[i]);
                    break;
                }
            if (native_buffer.empty())
                native_buffer = buffer;
            else
                EXPECT_EQ(buffer, native_buffer) << what;
        }
    }
}

} // namespace
} // namespace pc98
