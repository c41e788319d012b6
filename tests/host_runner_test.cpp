// The runner as a library (what a front end without files or a process calls): a refused script
// yields the refusal and nothing else; every run starts from a freshly loaded driver.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/cli.h"
#include "host/outputs.h"
#include "host/runner.h"
#include "pc98gfx/entries.h"

namespace pc98::host {
namespace {

TEST(Runner, RefusedScriptMakesNoCallAndHasNoOutputs) {
    RunOutput out = run_script("init_driver 0\nset_color 3 4\n", "scene.calls");
    EXPECT_EQ(out.status, kRefused);
    EXPECT_EQ(out.diagnostics.rfind("scene.calls:2:13: too many arguments", 0), 0u)
        << out.diagnostics;
    EXPECT_TRUE(out.results.empty());
    EXPECT_TRUE(out.notice.empty()); // the init_driver of line 1 was never called
    EXPECT_TRUE(out.planes.empty());
    EXPECT_TRUE(out.state.empty());
}

TEST(Runner, EveryRunStartsFromAFreshDriver) {
    const char* script = "init_driver 0x1234\nset_color 4\nfill_rect 0 0 0 0\nget_color\n";
    RunOutput a = run_script(script, "a");
    RunOutput b = run_script("init_driver 0x1234\n", "b");
    RunOutput c = run_script(script, "c");
    ASSERT_EQ(a.planes.size(), kPlaneFileBytes);
    EXPECT_EQ(a.results.substr(0, b.results.size()), b.results); // same load segment
    EXPECT_EQ(a.results, c.results);
    EXPECT_EQ(a.planes, c.planes);
    EXPECT_EQ(a.state, c.state);
    EXPECT_EQ(b.state, state_json(DriverState{})); // init_driver changes no state
    EXPECT_EQ(a.notice, b.notice);
    EXPECT_EQ(a.notice.size(), 79u);
    EXPECT_TRUE(b.workbuf.empty());
}

// The demo shows every entry at work, apart from the three that only manage the buffers or end
// the display; it runs without a report.
TEST(Runner, DemoCallsEveryDrawingEntry) {
    Script demo;
    ParseError err;
    ASSERT_TRUE(parse_script(kDemoScript, demo, err)) << format_error("demo.calls", err);
    std::vector<int> called(kEntryCount);
    for (const Call& c : demo.calls)
        if (c.entry >= 0) called[size_t(c.entry)] = 1;
    for (int i = 0; i < kEntryCount; ++i) {
        const std::string name = kEntryInfo[i].name;
        bool expected =
            name != "close_display" && name != "alloc_buffers" && name != "free_buffers";
        EXPECT_EQ(called[size_t(i)], expected ? 1 : 0) << name;
    }
    RunOutput out = run_calls(demo, "demo.calls");
    EXPECT_EQ(out.status, kRanOk) << out.diagnostics;
    EXPECT_EQ(out.diagnostics, "");
}

} // namespace
} // namespace pc98::host
