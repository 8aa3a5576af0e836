#include "quorin/gui3d/CheckBox.h"

#include "quorin/freetype/Font.h"
#include "quorin/gui/Window.h"
#include "quorin/gui3d/Context.h"
#include "quorin/gui3d/FontMap.h"
#include "quorin/gui3d/Root.h"
#include "quorin/platform/VirtualKey.h"

#include <algorithm>
#include <cmath>

namespace quorin::gui3d {

namespace {

constexpr CheckBox::Look defaultLooks[3] = {
    {{0.9f, 0.9f, 0.9f, 1.0f},
     {0.2f, 0.2f, 0.2f, 1.0f},
     {0.5f, 0.5f, 0.5f, 1.0f},
     {1.0f, 0.8f, 0.2f, 1.0f}},
    {{0.9f, 0.9f, 0.9f, 1.0f},
     {0.3f, 0.3f, 0.3f, 1.0f},
     {0.6f, 0.6f, 0.6f, 1.0f},
     {1.0f, 0.8f, 0.2f, 1.0f}},
    {{0.4f, 0.4f, 0.4f, 1.0f},
     {0.15f, 0.15f, 0.15f, 1.0f},
     {0.3f, 0.3f, 0.3f, 1.0f},
     {0.5f, 0.4f, 0.1f, 1.0f}},
};

constexpr Color defaultFocus{0.3f, 0.6f, 1.0f, 1.0f};

// Room left of the box for the focus ring.
constexpr float Inset = 3.0f;
// How far the focus ring stands off the box.
constexpr float RingGap = 2.0f;

} // namespace

CheckBox::CheckBox(const graphics::Rect& frame, const application::Message& message,
                   const char* label)
    : Control(frame, message), text(label != nullptr ? label : ""), focusColor(defaultFocus) {
    for (int i = 0; i < 3; ++i) {
        looks[i] = defaultLooks[i];
    }
}

CheckBox::~CheckBox() {
    if (fontMap != nullptr) {
        fontMap->release();
    }
}

CheckBox::State CheckBox::getState() const noexcept {
    if (!isEnabled()) {
        return Disabled;
    }
    return hover ? Hover : Normal;
}

graphics::Rect CheckBox::getBoxRect() const noexcept {
    const graphics::Rect& area = getBounds();
    const float side = std::max(0.0f, std::min(BoxSide, area.height - 2.0f * RingGap - 2.0f));
    return {area.x + Inset, area.y + std::floor((area.height - side) * 0.5f), side, side};
}

void CheckBox::setChecked(bool value) {
    if (checked != value) {
        checked = value;
        invalidate();
    }
}

void CheckBox::setText(const char* newText) {
    const char* given = newText != nullptr ? newText : "";
    if (text == given) {
        return;
    }
    text = given;
    invalidate();
}

void CheckBox::setFont(const freetype::Font* newFont) {
    font = newFont;
    if (fontMap != nullptr) {
        fontMap->release();
        fontMap = nullptr;
    }
    invalidate();
}

void CheckBox::setLook(State which, const Look& look) {
    looks[which] = look;
    invalidate();
}

void CheckBox::setFocusColor(const Color& color) {
    if (focusColor == color) {
        return;
    }
    focusColor = color;
    invalidate();
}

void CheckBox::setHover(bool value) {
    if (hover != value) {
        hover = value;
        invalidate();
    }
}

bool CheckBox::toggle() {
    if (!isEnabled()) {
        return false;
    }
    checked = !checked;
    invalidate();
    fire();
    return true;
}

bool CheckBox::fire() {
    Root* owner = getRoot();
    if (owner == nullptr) {
        return false;
    }
    // A copy, so the prepared message does not gather a "value" per click.
    application::Message changed(getMessage());
    changed.addInteger("value", checked ? 1 : 0);
    return owner->postMessage(changed);
}

bool CheckBox::mouseButton(graphics::Point, std::uint32_t button) {
    if (!isEnabled()) {
        return false;
    }
    if (button == gui::Window::MouseLeftDown) {
        armed = true;
    } else if (button == gui::Window::MouseLeftUp) {
        if (armed) {
            armed = false;
            toggle();
        }
    }
    return true;
}

bool CheckBox::mouseMoved(graphics::Point, std::uint32_t) {
    return isEnabled();
}

bool CheckBox::mouseEntered(graphics::Point, std::uint32_t) {
    setHover(true);
    return true;
}

bool CheckBox::mouseLeft() {
    armed = false;
    setHover(false);
    return true;
}

bool CheckBox::keyDown(int key) {
    if (!isEnabled() || key != platform::key::Space) {
        return false;
    }
    toggle();
    return true;
}

bool CheckBox::keyChar(int character, std::uint32_t) {
    return isEnabled() && character == ' ';
}

bool CheckBox::acceptsFocus() {
    return isEnabled();
}

bool CheckBox::focusLost() {
    armed = false;
    return true;
}

bool CheckBox::draw() {
    Context* drawing = getContext();
    if (drawing == nullptr) {
        return true;
    }
    const Look& look = looks[getState()];
    const graphics::Rect box = getBoxRect();
    drawing->setColor(look.fill);
    drawing->fillRect(box);
    drawing->setColor(look.border);
    drawing->strokeRect(box);

    if (checked) {
        // A tick of two strokes, laid down as small squares along them: the context fills
        // rectangles only, and this keeps the mark in the same batch as the box.
        const float s = box.width;
        const float thickness = std::max(2.0f, std::round(s * 0.14f));
        const graphics::Point corners[3] = {{box.x + s * 0.22f, box.y + s * 0.52f},
                                            {box.x + s * 0.42f, box.y + s * 0.74f},
                                            {box.x + s * 0.80f, box.y + s * 0.26f}};
        drawing->setColor(look.mark);
        for (int i = 0; i < 2; ++i) {
            const graphics::Point a = corners[i];
            const graphics::Point b = corners[i + 1];
            const float length = std::hypot(b.x - a.x, b.y - a.y);
            const int steps = std::max(1, static_cast<int>(std::ceil(length * 2.0f)));
            for (int k = 0; k <= steps; ++k) {
                const float t = static_cast<float>(k) / static_cast<float>(steps);
                const float x = a.x + (b.x - a.x) * t;
                const float y = a.y + (b.y - a.y) * t;
                drawing->fillRect(
                    {x - thickness * 0.5f, y - thickness * 0.5f, thickness, thickness});
            }
        }
    }

    Root* owner = getRoot();
    if (isEnabled() && owner != nullptr && owner->getFocusView() == this) {
        drawing->setColor(focusColor);
        drawing->strokeRect({box.x - RingGap, box.y - RingGap, box.width + 2.0f * RingGap,
                             box.height + 2.0f * RingGap});
    }

    if (font == nullptr) {
        return true;
    }
    if (fontMap == nullptr) {
        fontMap = drawing->getFontCache().getFontMap(font);
        if (fontMap == nullptr) {
            return true; // no texture for the font: the box alone
        }
        fontMap->retain();
    }
    const graphics::Rect& area = getBounds();
    const graphics::Point start{box.x + box.width + LabelGap,
                                area.y + area.height * 0.5f +
                                    font->getDescriptor().size.height * 0.33f};
    drawing->setColor(look.text);
    drawing->setFontMap(fontMap);
    drawing->drawText(start, text.getText());
    return true;
}

} // namespace quorin::gui3d
