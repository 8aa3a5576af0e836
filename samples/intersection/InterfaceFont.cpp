#include "samples/intersection/InterfaceFont.h"

#include "quorin/freetype/Descriptor.h"
#include "quorin/freetype/Font.h"
#include "quorin/freetype/FontFactory.h"
#include "quorin/object/Exception.h"
#include "samples/intersection/Gui.h"

#include <cstdio>

namespace quorin::intersection {

InterfaceFont::~InterfaceFont() {
    if (waiting != nullptr) {
        waiting->release();
    }
}

void InterfaceFont::loadAhead() {
    // Held while loading: a taker that comes meanwhile waits for this font rather than
    // loading a second one.
    system::Mutex::Guard held(lock);
    if (waiting == nullptr && !taken) {
        waiting = load();
    }
}

freetype::Font* InterfaceFont::take() {
    system::Mutex::Guard held(lock);
    taken = true;
    freetype::Font* font = waiting;
    waiting = nullptr;
    return font != nullptr ? font : load();
}

freetype::Font* InterfaceFont::load() {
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

} // namespace quorin::intersection
