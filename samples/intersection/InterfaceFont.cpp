#include "samples/intersection/InterfaceFont.h"

#include "quorin/freetype/Descriptor.h"
#include "quorin/freetype/Font.h"
#include "quorin/freetype/FontFactory.h"
#include "quorin/io/SystemFile.h"
#include "quorin/object/Exception.h"
#include "samples/intersection/Gui.h"

#include <cstdio>

namespace quorin::intersection {

namespace {

// The exception's class name, and its message too where that says more: the font exceptions
// carry their class name, the I/O exceptions the system's text.
types::String describe(const object::Exception& error) {
    types::String text = error.getName();
    if (error.getMessage() != text && !error.getMessage().isEmpty()) {
        text.append(": ");
        text.append(error.getMessage());
    }
    return text;
}

// The system's narrow sans face at the wanted size; null with the reason in `failure`.
freetype::Font* loadSystemFont(const freetype::Descriptor& wanted, types::String& failure) {
    const types::String path = freetype::FontFactory::findSystemFont(Gui::SystemFontPattern);
    if (path.isEmpty()) {
        failure = "none found";
        return nullptr;
    }
    failure = types::String::concat(path, ": ");
    try {
        // The file is closed on the way out, whether the load gave a font or threw.
        const object::Ref<io::SystemFile> file =
            io::SystemFile::openRef(path.getText(), io::SystemFile::ForReading);
        freetype::Font* font = freetype::FontFactory::load(wanted, *file);
        if (font == nullptr) {
            failure.append("FormatException");
        }
        return font;
    } catch (const object::Exception& error) {
        failure.append(describe(error));
        return nullptr;
    }
}

} // namespace

InterfaceFont::~InterfaceFont() {
    if (waiting != nullptr) {
        waiting->release();
    }
}

void InterfaceFont::loadAhead() {
    // Held while loading: a taker that comes meanwhile waits for this font rather than
    // loading a second one.
    system::Mutex::Guard held(lock);
    if (!loadedAhead && !taken) {
        waiting = load();
        loadedAhead = true;
    }
}

freetype::Font* InterfaceFont::take() {
    system::Mutex::Guard held(lock);
    taken = true;
    if (!loadedAhead) {
        return load();
    }
    // What the load ahead gave, a font or none: a failed search is not made again (and its
    // line not written twice).
    loadedAhead = false;
    freetype::Font* font = waiting;
    waiting = nullptr;
    return font;
}

freetype::Font* InterfaceFont::load() {
    freetype::Descriptor wanted;
    wanted.family = Gui::FontFamily;
    wanted.size.width = Gui::FontSize;
    wanted.size.height = Gui::FontSize;
    types::String localFailure;
    try {
        freetype::FontFactory factory;
        return factory.getFont(wanted);
    } catch (const object::Exception& error) {
        localFailure = describe(error);
    }
    // The working directory gives none (an installed program starts anywhere): the system's
    // narrow sans face, which keeps every caption inside its button.
    types::String systemFailure;
    if (freetype::Font* font = loadSystemFont(wanted, systemFailure)) {
        return font;
    }
    // Buttons and labels without a font draw nothing but still take the pointer; the scene is
    // what the program is for, so it goes on.
    std::fprintf(stderr,
                 "intersection: no interface font in the working directory (%s) nor on the "
                 "system (%s); the buttons and the label are not drawn\n",
                 localFailure.getText(), systemFailure.getText());
    return nullptr;
}

} // namespace quorin::intersection
