#pragma once

#include "quorin/system/Ticker.h"

namespace quorin::intersection {

class TestView;

// Asks the drawing view for a repaint at every tick. The painting itself happens on the
// window's thread; this thread only names the view's child window.
class OpenGLTicker : public system::Ticker {
    QUORIN_CLASS_PATH(Ticker, "OpenGLTicker")

public:
    // Milliseconds between repaints: at most 50 frames a second.
    static constexpr std::int32_t RepaintPeriod = 20;

    // The view is not owned; whoever owns it stops the ticker before letting it go.
    explicit OpenGLTicker(TestView* view) noexcept;
    ~OpenGLTicker() override;

    void tick() override;

private:
    TestView* view;
};

} // namespace quorin::intersection
