#pragma once

#include "quorin/Export.h"
#include "quorin/gui3d/Color.h"
#include "quorin/gui3d/Control.h"
#include "quorin/types/String.h"

#include <cstdint>

namespace quorin::freetype {
class Font;
}

namespace quorin::gui3d {

class FontMap;

// A push button with a caption: it fires when the left button goes down and comes up again
// over it. Leaving it while the button is held cancels the press. Four looks (normal, hover,
// pressed, inactive), each a text, fill and border colour. Without a font it draws nothing.
class QUORIN_EXPORT Button : public Control {
    QUORIN_CLASS_PATH(Control, "Button")

public:
    // The button's states; each has a Look.
    enum State : std::int32_t {
        Normal = 0,
        Hover = 1,
        Pressed = 2,
        Inactive = 3,
    };

    // The colours of one state.
    struct Look {
        // The colours of the caption, the face and the border.
        Color text;
        Color fill;
        Color border;
    };

    // A button over `frame` that posts a copy of `message` when clicked, captioned `text`.
    Button(const graphics::Rect& frame, const application::Message& message, const char* text);
    // Releases the font map.
    ~Button() override;

    // A disabled button draws as such and takes no clicks.
    bool activate() override;
    bool deactivate() override;
    bool draw() override;
    // Takes every move over the button; the state does not change with moves.
    bool mouseMoved(graphics::Point point, std::uint32_t buttons) override;
    bool mouseButton(graphics::Point point, std::uint32_t button) override;
    bool mouseEntered(graphics::Point point, std::uint32_t buttons) override;
    bool mouseLeft() override;

    // Hooks of the press: a left press over the button, and its end (by a release over it or
    // by the pointer leaving).
    virtual bool pressed();
    virtual bool released();

    // The caption font (not owned); the next draw takes a new font map for it.
    void setFont(const freetype::Font* newFont);
    const freetype::Font* getFont() const noexcept { return font; }
    const types::String& getText() const noexcept { return text; }
    std::int32_t getState() const noexcept { return state; }
    const Look& getLook(State which) const noexcept { return looks[which]; }
    void setLook(State which, const Look& look) noexcept { looks[which] = look; }
    // The caption's measured box, taken at the first draw with a font map.
    const graphics::Rect& getTextBox() const noexcept { return textBox; }

private:
    std::int32_t state = Normal;
    types::String text;
    const freetype::Font* font = nullptr;
    FontMap* fontMap = nullptr;
    graphics::Rect textBox;
    Look looks[4];
};

} // namespace quorin::gui3d
