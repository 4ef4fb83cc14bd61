#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "panes/PaneView.h"

namespace kelvra::test {

// A window surface that records what the pane view asks of it, in order, as short texts:
// "vrange 12", "vpos 3", "scroll 0,-112", "inval 0,192,800,320", "invalall", "paint".
class RecordingSurface : public PaneSurface {
  public:
    std::vector<std::string> calls;
    bool isMinimised = false;
    // Called on every paint, so a test can look at the list as the paint sees it.
    std::function<void()> onPaint;

    void setScrollRange(ScrollBar bar, std::int32_t max) override {
        calls.push_back(std::string(bar == ScrollBar::Vertical ? "vrange " : "hrange ") +
                        std::to_string(max));
    }
    void setScrollPos(ScrollBar bar, std::int32_t pos) override {
        calls.push_back(std::string(bar == ScrollBar::Vertical ? "vpos " : "hpos ") +
                        std::to_string(pos));
    }
    void scrollContents(std::int32_t dx, std::int32_t dy) override {
        calls.push_back("scroll " + std::to_string(dx) + "," + std::to_string(dy));
    }
    void invalidate(const PixelRect& r) override {
        calls.push_back("inval " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                        std::to_string(r.right) + "," + std::to_string(r.bottom));
    }
    void invalidateAll() override { calls.push_back("invalall"); }
    void paintNow() override {
        calls.push_back("paint");
        if (onPaint) {
            onPaint();
        }
    }
    bool minimised() const override { return isMinimised; }
};

}  // namespace kelvra::test
