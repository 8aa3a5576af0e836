#pragma once

#include "quorin/graphics/Rect.h"
#include "quorin/gui/OpenGL.h"
#include "samples/intersection/InterfaceLabel.h"

#include <atomic>
#include <cstdint>

namespace quorin::graphics3d {
class Context;
class FrameBuffer;
class MatrixStack;
class ModeStack;
} // namespace quorin::graphics3d

namespace quorin::intersection {

class Gui;
class InterfaceFont;
class Scene;

// The OpenGL view that fills the main window: it draws the three solids with the interface
// over them and, when one of the interface's buttons sends it a code, places that solid again.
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

    // Where the interface takes its font from when it is built (held); without one it loads
    // its own. Before the view is attached.
    void setFontSource(InterfaceFont* source);

    // Places a solid again for the codes above; every code is answered true.
    bool handleMessage(application::Message* message) override;
    // Rendering context and viewport, the interface root, then the scene.
    bool attach() override;
    bool detach() override;
    // The scene, then the interface's waiting messages and the interface over the scene.
    void render() override;

    // Builds the scene's resources and the interface's buttons and label, and places the
    // three solids.
    virtual bool setupScene();
    // Lets the scene's resources go while the view's rendering context is still current.
    virtual bool teardownScene();

    // Frames drawn since the view was made. Any thread.
    std::uint64_t getFrameCount() const noexcept { return frames.load(std::memory_order_acquire); }
    // Null while the view is not attached. The window's thread only.
    Gui* getRoot() const noexcept { return root; }
    gui3d::StringView* getLabel() const noexcept { return label.getView(); }

private:
    graphics3d::Context* context = nullptr;         // not owned
    graphics3d::FrameBuffer* frameBuffer = nullptr; // the context's
    graphics3d::ModeStack* modeStack = nullptr;     // the context's
    graphics3d::MatrixStack* matrixStack = nullptr; // the context's; the scene selects through it
    Gui* root = nullptr;
    InterfaceFont* fontSource = nullptr; // held
    Scene* scene = nullptr;
    InterfaceLabel label;
    std::atomic<std::uint64_t> frames{0};
};

} // namespace quorin::intersection
