/*
 * Keeps the interface font alive for as long as the views use it, and offers pointer movements to
 * them before navigation.
 */
#include "samples/intersection/Gui.h"

#include "quorin/freetype/Font.h"
#include "samples/intersection/InterfaceFont.h"

namespace quorin::intersection {

Gui::Gui(graphics3d::Context* context, InterfaceFont* source)
    : Root(context), font(source != nullptr ? source->take() : InterfaceFont::load()) {}

Gui::~Gui() {
    // The views refer to the font without holding it.
    removeAllViews();
    if (font != nullptr) {
        font->release();
    }
}

bool Gui::mouseMoved(graphics::Point point, std::uint32_t buttons) {
    if (Root::mouseMoved(point, buttons)) {
        return true;
    }
    if (navigation.move(point, buttons)) {
        invalidate();
    }
    // Taken even with no button held, since navigation has recorded the new pointer position.
    return true;
}

} // namespace quorin::intersection
