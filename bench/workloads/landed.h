// Cost per landed pixel (bench/workloads/landed.cpp): each case is one primitive drawn mostly off
// the screen beside the same primitive on it, each on a session of its own.
//
//   for (int i = 0; i < landed_case_count(); ++i) {
//       auto on = make_landed_screen(i, false), off = make_landed_screen(i, true);
//       on->draw();   // time this
//       ... on->landed() pixels after one call on a clear screen
//   }
#pragma once

#include <cstdint>
#include <memory>

#include "workloads.h"

namespace pc98::bench {

class LandedScreen {
  public:
    virtual ~LandedScreen() = default;
    virtual void draw() = 0;            // the primitive, once
    virtual int64_t landed() const = 0; // set pixels of plane 0 (after one draw on a clear screen)
};

int landed_case_count();
const char* landed_case_name(int i);
std::unique_ptr<LandedScreen> make_landed_screen(int i, bool off);

} // namespace pc98::bench
