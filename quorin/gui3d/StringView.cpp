#include "quorin/gui3d/StringView.h"

#include "quorin/gui3d/Context.h"
#include "quorin/gui3d/FontMap.h"

namespace quorin::gui3d {

StringView::StringView(const graphics::Rect& frame, const char* initial)
    : View(frame), text(initial) {}

StringView::~StringView() {
    if (fontMap != nullptr) {
        fontMap->release();
    }
}

// Each change asks for one frame; setting what is there already changes nothing and asks for
// none (a program may set its label every frame).
void StringView::setText(const char* newText) {
    const char* given = newText != nullptr ? newText : "";
    if (text == given) {
        return;
    }
    text = given;
    invalidate();
}

void StringView::setText(const types::String& newText) {
    if (text == newText) {
        return;
    }
    text = newText;
    invalidate();
}

void StringView::setFont(const freetype::Font* newFont) {
    font = newFont;
    if (fontMap != nullptr) {
        fontMap->release();
        fontMap = nullptr;
    }
    invalidate();
}

void StringView::setColor(const Color& newColor) {
    if (newColor == color) {
        return;
    }
    color = newColor;
    invalidate();
}

bool StringView::draw() {
    Context* drawing = getContext();
    if (font == nullptr || drawing == nullptr) {
        return true;
    }
    if (fontMap == nullptr) {
        fontMap = drawing->getFontCache().getFontMap(font);
        if (fontMap == nullptr) {
            return true;
        }
        fontMap->retain();
    }
    drawing->setColor(color);
    drawing->setFontMap(fontMap);
    drawing->drawText({0.0f, 0.0f}, text.getText());
    return true;
}

} // namespace quorin::gui3d
