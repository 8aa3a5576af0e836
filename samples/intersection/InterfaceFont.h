#pragma once

#include "quorin/object/Object.h"
#include "quorin/system/Mutex.h"

namespace quorin::freetype {
class Font;
}

namespace quorin::intersection {

// The interface font: the best match for Gui's family and size among the working directory's
// font files, or, when those give none, the system's face for Gui::SystemFontPattern found
// through fontconfig. Loading it (listing the directory, opening the faces, rendering the
// atlas) takes a few milliseconds that the first frame need not wait for: the main thread
// loads it ahead, while the window's thread waits for the OpenGL driver, and the interface
// takes it when it is built. Any thread.
class InterfaceFont : public object::Object {
    QUORIN_CLASS_PATH(Object, "InterfaceFont")

public:
    InterfaceFont() = default;
    // Releases a font loaded ahead and never taken.
    ~InterfaceFont() override;

    // Loads the font now, on the calling thread, unless one is waiting or a taker has already
    // come (it loaded one for itself).
    void loadAhead();
    // What the load ahead gave, or else a font loaded now; the caller owns it. Null when no
    // usable font was found: a load ahead that found none is not tried again.
    freetype::Font* take();

    // Loads the font on the calling thread; null, after one line on the standard error
    // stream, when neither the working directory nor the system has a usable one.
    static freetype::Font* load();

private:
    system::Mutex lock;
    freetype::Font* waiting = nullptr;
    bool loadedAhead = false; // a load ahead ran and `waiting` holds what it gave
    bool taken = false;
};

} // namespace quorin::intersection
