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

void StringView::setText(const char* newText) {
    text = newText != nullptr ? newText : "";
    invalidate();
}

void StringView::setText(const types::String& newText) {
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
