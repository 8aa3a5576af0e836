#include "samples/intersection/Gui.h"

#include "quorin/freetype/Descriptor.h"
#include "quorin/freetype/Font.h"
#include "quorin/freetype/FontFactory.h"
#include "quorin/object/Exception.h"

#include <cstdio>

namespace quorin::intersection {

namespace {

freetype::Font* findFont() {
    try {
        freetype::FontFactory factory;
        freetype::Descriptor wanted;
        wanted.family = Gui::FontFamily;
        wanted.size.width = Gui::FontSize;
        wanted.size.height = Gui::FontSize;
        return factory.getFont(wanted);
    } catch (const object::Exception& error) {
        // Buttons and labels without a font draw nothing but still take the pointer; the
        // scene is what the program is for, so it goes on.
        std::fprintf(stderr,
                     "intersection: no interface font in the working directory (%s: %s); the "
                     "buttons and the label are not drawn\n",
                     error.getName().getText(), error.getMessage().getText());
        return nullptr;
    }
}

} // namespace

Gui::Gui(graphics3d::Context* context) : Root(context), font(findFont()) {}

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
    return true;
}

} // namespace quorin::intersection
