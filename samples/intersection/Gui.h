#pragma once

#include "quorin/gui3d/Root.h"
#include "samples/intersection/MouseNavigation.h"

namespace quorin::freetype {
class Font;
}

namespace quorin::intersection {

class InterfaceFont;

// The drawing view's interface: the root that holds the buttons and the label, with the
// interface font they share. Pointer movements that no button takes move the scene.
//
// Lives on the window's thread, like every root.
class Gui : public gui3d::Root {
    QUORIN_CLASS_PATH(Root, "Gui")

public:
    // The interface font: the best match the working directory's font files offer.
    static constexpr const char* FontFamily = "Accidental Presidency";
    static constexpr float FontSize = 24.0f;
    // Where the working directory has none, the system's face for this fontconfig pattern:
    // Liberation Sans Narrow (fonts-liberation), else the narrowest sans face there is, else
    // the plain one. The buttons are laid out for the narrow face: in it "Rand Aligned Box"
    // stays inside its 170 pixels.
    static constexpr const char* SystemFontPattern =
        "Liberation Sans Narrow,sans-serif:width=75:style=Regular";

    // On the window's thread, with `context` current. The font comes from `source` (loaded
    // there ahead, perhaps), or without one is loaded here. Without a usable font file the
    // interface still works, drawn without text, after one line on the standard error stream.
    explicit Gui(graphics3d::Context* context, InterfaceFont* source = nullptr);
    ~Gui() override;

    // A movement that a view under the pointer does not take navigates; with a button held
    // the view is painted again.
    bool mouseMoved(graphics::Point point, std::uint32_t buttons) override;

    // Null when no font could be loaded.
    const freetype::Font* getFont() const noexcept { return font; }
    const MouseNavigation& getNavigation() const noexcept { return navigation; }
    // The scene's model-view matrix, row by row.
    const float* getSceneMatrix() const noexcept { return navigation.getSceneMatrix(); }

private:
    freetype::Font* font = nullptr;
    MouseNavigation navigation;
};

} // namespace quorin::intersection
