#pragma once

#include "quorin/graphics/Rect.h"
#include "quorin/gui/OpenGL.h"
#include "samples/intersection/MouseNavigation.h"

#include <atomic>
#include <cstdint>

namespace quorin::graphics3d {
class Context;
class FrameBuffer;
class MatrixStack;
class Mode;
class ModeStack;
} // namespace quorin::graphics3d

namespace quorin::intersection {

// The OpenGL view that fills the main window: it draws the three solids and, when one of the
// interface's buttons sends it a code, places that solid again.
//
// Everything but getFrameCount() runs on the window's thread.
class TestView : public gui::OpenGL {
public:
    // The codes the buttons send.
    static constexpr std::int32_t PlaceCube = 1;
    static constexpr std::int32_t PlaceAlignedBox = 2;
    static constexpr std::int32_t PlaceBox = 3;

    explicit TestView(const graphics::Rect& frame);
    ~TestView() override;

    // Places a solid again for the codes above; every code is answered true.
    bool handleMessage(application::Message* message) override;
    // Rendering context, viewport, then the scene and its interface.
    bool attach() override;
    bool detach() override;
    void render() override;
    bool mouseMoved(graphics::Point point, std::uint32_t buttons) override;

    // Builds the scene's resources and places the three solids.
    virtual bool setupScene();
    // Lets the scene's resources go while the view's rendering context is still current.
    virtual bool teardownScene();

    // Frames drawn since the view was made. Any thread.
    std::uint64_t getFrameCount() const noexcept { return frames.load(std::memory_order_acquire); }
    // The mouse's view of the scene. The window's thread only.
    const Navigation& getNavigation() const noexcept { return navigation; }

private:
    graphics3d::Context* context = nullptr;         // not owned
    graphics3d::FrameBuffer* frameBuffer = nullptr; // the context's
    graphics3d::ModeStack* modeStack = nullptr;     // the context's
    graphics3d::MatrixStack* matrixStack = nullptr; // the context's
    graphics3d::Mode* mode = nullptr;               // the scene's render mode
    Navigation navigation;
    std::atomic<std::uint64_t> frames{0};
};

} // namespace quorin::intersection
