// Frame pacing for a game drawn at the pace of the browser's animation
// frames. When a browser's GPU falls behind, the frames it has not shown yet
// queue up in its own process and the gaps between animation frames grow
// far past what the GPU needs for one frame (in headless Chromium's software
// GPU: 67-167 ms gaps where a frame costs it 18-40 ms). The sign is a gap
// since the last turn began well past the display's own period although
// that turn itself was short: the next turn then runs the game's frame
// without a redraw, which leaves the GPU a frame to catch up, and the one
// after draws again. So the game is drawn at half the display's rate at
// worst, evenly, instead of in bursts.
//
// The display's period is the shortest gap of the last turns: a display
// that runs at 30 Hz (a phone saving power) is not taken as one behind.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

namespace karakuri::desktop {

class FramePacer {
 public:
  // Whether the turn that begins at `now` should redraw, with `last_took`
  // the time the last turn took (both in milliseconds).
  bool draw(double now, double last_took) {
    if (started_) {
      gaps_[next_] = now - last_;
      next_ = (next_ + 1) % gaps_.size();
      count_ = std::min(count_ + 1, gaps_.size());
    }
    started_ = true;
    last_ = now;
    if (skipped_ || count_ == 0) {
      skipped_ = false;
      return true;
    }
    const double period = *std::min_element(gaps_.begin(), gaps_.begin() + static_cast<std::ptrdiff_t>(count_));
    const double gap = gaps_[(next_ + gaps_.size() - 1) % gaps_.size()];
    skipped_ = gap > 1.5 * period && last_took < 0.5 * period;
    return !skipped_;
  }

 private:
  std::array<double, 32> gaps_{};  // the last gaps between turns, a ring
  std::size_t next_ = 0, count_ = 0;
  double last_ = 0;
  bool started_ = false;
  bool skipped_ = false;  // the last turn did not draw
};

}  // namespace karakuri::desktop
