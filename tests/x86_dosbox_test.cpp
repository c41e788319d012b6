// The real image under a DOS kernel that this project did not write: DOSBox runs HOST.COM
// (target/dosbox/host.asm), which loads the image, replays an example compiled by the host
// tool's call-list compiler, and writes what the driver left. The planes and the WorkBuffer
// must be those of the native engine; the results, the status bytes, the BIOS calls and the
// printed notice those of the same image on the emulated CPU, segment values aside.
// Skipped unless the build found dosbox, nasm and the 16-bit compiler.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "harness/x86_engine.h"
#include "host/compile.h"
#include "host/runner.h"
#include "pc98gfx/entries.h"

namespace pc98::host {
namespace {

#if defined(PC98_DOSBOX) && defined(PC98_DOS_HOST)

namespace fs = std::filesystem;

std::vector<uint8_t> slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void spit(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// What HOST.COM leaves in its directory.
struct DosRun {
    std::vector<uint8_t> planes, workbuf, out, bios;
    std::string notice;
    std::string error;
};

DosRun run_in_dosbox(const fs::path& dir, const std::vector<uint8_t>& calls) {
    DosRun r;
    fs::copy_file(sim::real_image_path(), dir / "PC98GFX.DRV",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(PC98_DOS_HOST, dir / "HOST.COM", fs::copy_options::overwrite_existing);
    spit(dir / "CALLS.BIN", calls);
    std::ofstream(dir / "dosbox.conf") << "[sdl]\nfullscreen=false\n"
                                          "[dosbox]\nmemsize=16\n"
                                          "[cpu]\ncore=normal\ncycles=max\n"
                                          "[mixer]\nnosound=true\n"
                                          "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
                                          "[sblaster]\nsbtype=none\n[gus]\ngus=false\n"
                                          "[midi]\nmpu401=none\n"
                                          "[dos]\nxms=true\nems=false\numb=false\n"
                                          "[autoexec]\nmount c \""
                                       << dir.string() << "\"\nc:\nHOST.COM\nexit\n";
    // DOSBox exits 0 whatever the program did: the outputs tell.
    const std::string cmd = "cd '" + dir.string() +
                            "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 '" +
                            PC98_DOSBOX + "' -conf dosbox.conf > dosbox.log 2>&1";
    const int st = std::system(cmd.c_str());
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) r.error = "dosbox failed: " + cmd;
    r.planes = slurp(dir / "PLANES.BIN");
    r.workbuf = slurp(dir / "WORKBUF.BIN");
    r.out = slurp(dir / "OUT.BIN");
    r.bios = slurp(dir / "BIOS.BIN");
    const std::vector<uint8_t> notice = slurp(dir / "NOTICE.TXT");
    r.notice.assign(notice.begin(), notice.end());
    if (r.planes.empty()) r.error += " no PLANES.BIN; HOST.COM said: " + r.notice;
    return r;
}

// The call list played as HOST.COM plays it, on a Session: OUT.BIN as that host writes it.
std::vector<uint8_t> replay(sim::Session& s, const std::vector<uint8_t>& calls) {
    std::vector<uint8_t> out;
    auto get16 = [&](size_t at) { return uint16_t(calls[at] | calls[at + 1] << 8); };
    auto put16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    size_t at = 6;
    for (uint16_t i = 0, n = get16(4); i < n; ++i) {
        const uint8_t entry = calls[at], nargs = calls[at + 1];
        at += 2;
        const size_t mark = s.host_mark();
        std::vector<sim::Arg> args;
        std::vector<FarPtr> outs;
        for (unsigned k = 0; k < nargs; ++k) {
            switch (CompiledArg(calls[at++])) {
            case CompiledArg::Word:
                args.emplace_back(int32_t(get16(at)));
                at += 2;
                break;
            case CompiledArg::Data: {
                const uint16_t len = get16(at);
                args.emplace_back(s.host_bytes(
                    {calls.begin() + long(at + 2), calls.begin() + long(at + 2 + len)}));
                at += 2 + len;
                break;
            }
            case CompiledArg::HostBlock:
            case CompiledArg::Out: {
                const FarPtr area = s.host_alloc(kCompiledOutBytes);
                if (CompiledArg(calls[at - 1]) == CompiledArg::HostBlock) {
                    s.write16(far_add(area, 6), get16(at));
                    s.write16(far_add(area, 8), get16(at + 2));
                    at += 4;
                }
                args.emplace_back(area);
                outs.push_back(area);
                break;
            }
            }
        }
        const sim::CallResult r = entry == 0xFF ? s.call_offset(0, {args[0]}) : s.call(entry, args);
        put16(r.ax);
        put16(r.dx);
        for (FarPtr o : outs) {
            const std::vector<uint8_t> bytes = s.read(o, kCompiledOutBytes);
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
        s.host_release(mark);
    }
    return out;
}

// Clears what depends on where DOS put things: far pointer results (DX), the segment word of
// the HostBlock's EntryTable pointer, work_segment words and the segment of a BandDescriptor.
void mask_segments(std::vector<CompiledResult>& results) {
    for (CompiledResult& r : results) {
        if (r.entry == kInitDriver) {
            r.outs[0][4] = r.outs[0][5] = 0;
            continue;
        }
        const EntryInfo& e = kEntryInfo[r.entry];
        if (e.result == 'p') r.dx = 0;
        std::string names = e.arg_names;
        size_t o = 0;
        for (size_t k = 0, word = 0; e.kinds[k]; ++k) {
            const size_t end = names.find(' ', word);
            const std::string name = names.substr(word, end - word);
            word = end + 1;
            if (e.kinds[k] != 'o') continue;
            if (name == "work_segment") r.outs[o][0] = r.outs[o][1] = 0;
            if (name == "band") r.outs[o][2] = r.outs[o][3] = 0;
            ++o;
        }
    }
}

// Calls that read past the end of their literal: HOST.COM must lay the host data out as the
// runner does (the area zeroed at the start, every literal's last paragraph zero past its end),
// or the driver reads other bytes under DOS. Each case first leaves a long literal where the
// next call's literal goes.
struct PastTheLiteral {
    const char* name;
    const char* script;
};
const PastTheLiteral kPastTheLiteral[] = {
    {"a C text given as bytes without its NUL",
     "open_display @ 1 @\nset_clip_window 0 0 639 399\nset_origin 0 0\nset_color 7\n"
     "text_cstr_abs 255 \"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLM\" 8 8\n"
     "text_cstr_abs 255 {48 49} 8 40\n"},
    {"a point list longer than an empty length-prefixed text",
     "open_display @ 1 @\nset_clip_window 0 0 639 399\nset_origin 0 0\nset_color 7\n"
     "text_cstr_abs 255 \"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLM\" 8 8\n"
     "plot_points 0x06E8 p\"\"\n"},
    {"a bitmap wider than its bytes",
     "open_display @ 1 @\nset_clip_window 0 0 639 399\nset_origin 0 0\n"
     "put_bitmap {FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF} 0 0 0 0 0 0 0\n"
     "put_bitmap {81} 10 10 40 40 15 7 0\n"},
};

TEST(X86Dosbox, CallsThatReadPastTheirLiteralGiveTheSamePlanesUnderDos) {
    char tmpl[] = "/tmp/pc98gfx_dosbox_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    for (const PastTheLiteral& c : kPastTheLiteral) {
        Script script;
        ParseError err;
        ASSERT_TRUE(parse_script(c.script, script, err)) << c.name << ": " << err.message;
        const DosRun dos = run_in_dosbox(dir, compile_calls(script));
        ASSERT_TRUE(dos.error.empty()) << c.name << ": " << dos.error;
        const RunOutput native = run_script(c.script, "past.calls");
        EXPECT_TRUE(dos.planes == native.planes) << c.name;
        // The case draws something that depends on the bytes past the literal.
        EXPECT_TRUE(native.planes != std::vector<uint8_t>(native.planes.size(), 0)) << c.name;
    }
    fs::remove_all(dir);
}

TEST(X86Dosbox, ExamplesGiveTheSamePlanesUnderDos) {
    std::string why;
    auto x86 = sim::make_x86_engine({}, &why);
    if (!x86) {
        GTEST_SKIP() << why;
    }
    char tmpl[] = "/tmp/pc98gfx_dosbox_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    int scripts = 0;
    for (const auto& f : fs::directory_iterator(PC98_SOURCE_DIR "/examples")) {
        if (f.path().extension() != ".calls") continue;
        ++scripts;
        const std::string name = f.path().filename().string();
        const std::vector<uint8_t> text_bytes = slurp(f.path());
        const std::string text(text_bytes.begin(), text_bytes.end());
        Script script;
        ParseError err;
        ASSERT_TRUE(parse_script(text, script, err)) << name;
        const std::vector<uint8_t> calls = compile_calls(script);

        const DosRun dos = run_in_dosbox(dir, calls);
        ASSERT_TRUE(dos.error.empty()) << name << ": " << dos.error;
        const RunOutput native = run_script(text, name);
        EXPECT_TRUE(dos.planes == native.planes) << name;
        EXPECT_TRUE(dos.workbuf == native.workbuf) << name;

        sim::SessionOptions so;
        so.engine = x86;
        sim::Session emulated(so);
        const std::vector<uint8_t> want_out = replay(emulated, calls);
        std::vector<CompiledResult> got, want;
        ASSERT_TRUE(read_compiled_results(calls, dos.out, got)) << name;
        ASSERT_TRUE(read_compiled_results(calls, want_out, want)) << name;
        mask_segments(got);
        mask_segments(want);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].ax, want[i].ax) << name << " call " << i;
            EXPECT_EQ(got[i].dx, want[i].dx) << name << " call " << i;
            EXPECT_TRUE(got[i].outs == want[i].outs) << name << " call " << i;
        }
        std::vector<uint8_t> bios;
        for (const sim::BiosCall& b : emulated.bios_log()) {
            bios.push_back(b.function);
            bios.push_back(b.ch);
        }
        EXPECT_TRUE(dos.bios == bios) << name;
        EXPECT_EQ(dos.notice, emulated.console()) << name;
    }
    EXPECT_GT(scripts, 0);
    fs::remove_all(dir);
}

#endif

} // namespace
} // namespace pc98::host
