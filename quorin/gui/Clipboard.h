#pragma once

#include "quorin/Export.h"
#include "quorin/types/String.h"

namespace quorin::gui {

// Cut and paste of UTF-8 text with other programs, from a thread that has windows (a window's
// thread). The clipboard is what Ctrl+C and Ctrl+V take; the selection is the text last
// selected, which X11 offers as its PRIMARY selection (pasted with the middle button) and
// other systems do not keep (there setSelectionText fails and getSelectionText is empty).
class QUORIN_EXPORT Clipboard {
public:
    Clipboard() = delete;

    // Offers the text until another program (or this one) offers something else. False when
    // it cannot be offered (no window on this thread, no window system).
    static bool setText(const types::String& text);
    // What the clipboard holds now; empty when it holds no text, or its owner does not answer
    // within a few seconds (the window's loop goes on then).
    static types::String getText();
    static bool setSelectionText(const types::String& text);
    static types::String getSelectionText();
};

} // namespace quorin::gui
