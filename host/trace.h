// Seeing what a script does, call by call: the trace of `--trace` and the pictures of `--gif`
// and `--frames`. Each is a CallObserver (host/runner.h) handed to run_script.
//
//   pc98::host::Trace trace(script, "scene.calls");
//   pc98::host::run_calls(script, "scene.calls", {}, &trace);
//   std::fputs(trace.text().c_str(), stderr);
//
// A trace line names the call's script line, its entry and arguments (name=value, in call-script
// form), its result as the result line shows it, and how many plane bytes the call changed:
//   scene.calls:3: line_abs x1=0 y1=0 x2=10 y2=10 -> - (11 plane bytes changed)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/outputs.h"
#include "host/runner.h"
#include "host/script.h"

namespace pc98::host {

// Copies the three planes into one plane dump of kPlaneFileBytes (blue, red, green).
void gather_planes(const uint8_t* const planes[3], std::vector<uint8_t>& dump);

// Several observers, each shown every call in the order they were added.
class Observers final : public CallObserver {
  public:
    void add(CallObserver* o) { list_.push_back(o); }
    bool empty() const { return list_.empty(); }
    void begin(const uint8_t* const planes[3]) override;
    void after_call(const CallRecord& record) override;

  private:
    std::vector<CallObserver*> list_;
};

class Trace final : public CallObserver {
  public:
    Trace(const Script& script, std::string_view file_name) : script_(script), file_(file_name) {}

    void begin(const uint8_t* const planes[3]) override;
    void after_call(const CallRecord& record) override;

    const std::string& text() const { return text_; }

  private:
    const Script& script_;
    std::string file_;
    std::vector<uint8_t> before_; // the planes after the last call
    std::string text_;
};

// The screen after every call that changed it: an animated GIF, PNG files, or both.
//
//   pc98::host::Animation anim({.scale = 1, .gif = true});
//   pc98::host::run_calls(script, "scene.calls", {}, &anim);
//   std::vector<uint8_t> gif;
//   if (!anim.finish_gif(gif, error)) ...
class Animation final : public CallObserver {
  public:
    struct Options {
        unsigned scale = 1;     // as for encode_png
        unsigned delay_cs = 10; // hundredths of a second each frame is shown
        unsigned hold_cs = 300; // how long the last frame is shown before the GIF loops
        bool gif = false;       // build the GIF
        bool frames = false;    // keep a PNG of every frame
    };
    explicit Animation(const Options& o) : o_(o) {}
    ~Animation() override;
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    void begin(const uint8_t* const planes[3]) override;
    void after_call(const CallRecord& record) override;

    // The GIF: the screen before the first call, then after each call that changed it, each
    // frame holding only the rectangle that changed. False with the reason when the encoder
    // failed at any point.
    bool finish_gif(std::vector<uint8_t>& out, std::string& error);

    // The PNG of every frame with its file name in a frames folder: "line-00000.png" for the
    // screen before the first call, then the script line of each call that changed the screen.
    struct Frame {
        std::string name;
        std::vector<uint8_t> png;
    };
    const std::vector<Frame>& frames() const { return frames_; }
    const std::string& frames_error() const { return frames_error_; }

  private:
    struct Rect {
        unsigned x0 = 0, y0 = 0, x1 = 0, y1 = 0; // inclusive, in screen pixels
    };
    void picture(uint32_t line, const Rect& r);
    bool put_pending(unsigned delay_cs);

    Options o_;
    std::vector<uint8_t> dump_, colours_;
    std::vector<uint8_t> next_; // the new colours of the rows in changed_rows_
    std::vector<unsigned> changed_rows_;
    std::vector<uint8_t> gif_;
    void* encoder_ = nullptr; // the giflib encoder while the GIF is being built
    bool pending_ = false;
    Rect pending_rect_;
    std::string gif_error_;
    std::vector<Frame> frames_;
    std::string frames_error_;
};

} // namespace pc98::host
