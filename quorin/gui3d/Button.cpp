#include "quorin/gui3d/Button.h"

#include "quorin/freetype/Font.h"
#include "quorin/gui/Window.h"
#include "quorin/gui3d/Context.h"
#include "quorin/gui3d/FontMap.h"

namespace quorin::gui3d {

namespace {

constexpr Button::Look defaultLooks[4] = {
    {{0.9f, 0.9f, 0.9f, 0.0f}, {0.2f, 0.2f, 0.2f, 0.0f}, {0.3f, 0.3f, 0.3f, 0.0f}},
    {{0.9f, 0.9f, 0.9f, 0.0f}, {0.3f, 0.3f, 0.3f, 0.0f}, {0.4f, 0.4f, 0.4f, 0.0f}},
    {{1.0f, 1.0f, 1.0f, 0.0f}, {0.8f, 0.6f, 0.2f, 0.0f}, {1.0f, 0.8f, 0.2f, 0.0f}},
    {{0.4f, 0.4f, 0.4f, 0.0f}, {0.2f, 0.2f, 0.2f, 0.0f}, {0.3f, 0.3f, 0.3f, 0.0f}},
};

} // namespace

Button::Button(const graphics::Rect& frame, const application::Message& message,
               const char* caption)
    : Control(frame, message), text(caption) {
    for (int i = 0; i < 4; ++i) {
        looks[i] = defaultLooks[i];
    }
}

Button::~Button() {
    if (fontMap != nullptr) {
        fontMap->release();
    }
}

void Button::setFont(const freetype::Font* newFont) {
    font = newFont;
    if (fontMap != nullptr) {
        fontMap->release();
        fontMap = nullptr;
    }
    invalidate();
}

void Button::setLook(State which, const Look& look) {
    looks[which] = look;
    invalidate();
}

void Button::setState(std::int32_t newState) {
    if (state != newState) {
        state = newState;
        invalidate();
    }
}

bool Button::activate() {
    setState(Normal);
    return true;
}

bool Button::deactivate() {
    setState(Inactive);
    return true;
}

bool Button::pressed() {
    return true;
}

bool Button::released() {
    return true;
}

bool Button::mouseMoved(graphics::Point, std::uint32_t) {
    return true;
}

bool Button::mouseEntered(graphics::Point, std::uint32_t) {
    setState(Hover);
    return true;
}

bool Button::mouseButton(graphics::Point, std::uint32_t button) {
    if (button == gui::Window::MouseLeftDown) {
        if (state != Pressed) {
            setState(Pressed);
            pressed();
        }
    } else if (button == gui::Window::MouseLeftUp) {
        if (state == Pressed) {
            released();
            fire();
        }
        setState(Hover);
    }
    return true;
}

bool Button::mouseLeft() {
    if (state == Pressed) {
        released();
    }
    setState(Normal);
    return true;
}

bool Button::draw() {
    Context* drawing = getContext();
    if (drawing == nullptr) {
        return true;
    }
    if (fontMap == nullptr) {
        if (font == nullptr) {
            return true;
        }
        fontMap = drawing->getFontCache().getFontMap(font);
        if (fontMap == nullptr) {
            // The font could not become a texture: no caption, and no button either.
            return true;
        }
        // This reference is given back in setFont() or the destructor.
        fontMap->retain();
        drawing->setFontMap(fontMap);
        textBox = drawing->measureText(text.getText());
    }
    // Keeps the state a valid index into looks.
    if (state < Normal || state > Inactive) {
        return true;
    }
    const Look& look = looks[state];
    const graphics::Rect& area = getBounds();
    drawing->setColor(look.fill);
    drawing->fillRect(area);
    drawing->setColor(look.border);
    drawing->strokeRect(area);
    // Centres the caption across: width 100 and text 60 start at x = 20. With height 40 and font
    // height 12, y is 20 + 3.96 = 23.96.
    const graphics::Point start{(area.width - textBox.width) * 0.5f,
                                area.height * 0.5f + font->getDescriptor().size.height * 0.33f};
    drawing->setColor(look.text);
    drawing->setFontMap(fontMap);
    drawing->drawText(start, text.getText());
    return true;
}

} // namespace quorin::gui3d
