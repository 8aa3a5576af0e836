/*
 * Moves UTF-8 text between String and the platform display. Each public pair names one selection
 * and shares the two file-local helpers, which do all the work.
 */
#include "quorin/gui/Clipboard.h"

#include "quorin/platform/Display.h"

#include <string>

namespace quorin::gui {

namespace {

bool offer(platform::Selection selection, const types::String& text) {
    return platform::display().setClipboardText(selection, text.getText(), text.getLength());
}

types::String take(platform::Selection selection) {
    std::string text;
    // A failed read returns before `text` is used, so callers get a default-made String and no
    // separate error.
    if (!platform::display().getClipboardText(selection, text)) {
        return {};
    }
    return types::String(text);
}

} // namespace

bool Clipboard::setText(const types::String& text) {
    return offer(platform::Selection::Clipboard, text);
}

types::String Clipboard::getText() {
    return take(platform::Selection::Clipboard);
}

bool Clipboard::setSelectionText(const types::String& text) {
    return offer(platform::Selection::Primary, text);
}

types::String Clipboard::getSelectionText() {
    return take(platform::Selection::Primary);
}

} // namespace quorin::gui
