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

    // Set the state to normal, or to inactive. The inactive state is a look only: an inactive
    // button still hovers, presses and fires (hit testing goes by the view's enabled flag).
    bool activate() override;
    bool deactivate() override;
    // The face, the border and the centred caption in the colours of the current state.
    bool draw() override;
    // Takes every move over the button; the state does not change with moves.
    bool mouseMoved(graphics::Point point, std::uint32_t buttons) override;
    // A left press presses the button; a left release over a pressed button releases and fires
    // it, and any left release leaves it hovered. Every button is taken.
    bool mouseButton(graphics::Point point, std::uint32_t button) override;
    // The pointer entering makes the button hover.
    bool mouseEntered(graphics::Point point, std::uint32_t buttons) override;
    // The pointer leaving cancels a press (released() without firing) and makes the button
    // normal.
    bool mouseLeft() override;

    // Hooks of the press: a left press over the button, and its end (by a release over it or
    // by the pointer leaving).
    virtual bool pressed();
    virtual bool released();

    // The caption font (not owned); the next draw takes a new font map for it.
    void setFont(const freetype::Font* newFont);
    const freetype::Font* getFont() const noexcept { return font; }
    // The caption, and the current State.
    const types::String& getText() const noexcept { return text; }
    std::int32_t getState() const noexcept { return state; }
    // The colours of state `which`, and replacing them.
    const Look& getLook(State which) const noexcept { return looks[which]; }
    void setLook(State which, const Look& look);
    // The caption's measured box, taken at the first draw with a font map.
    const graphics::Rect& getTextBox() const noexcept { return textBox; }

private:
    // Changes the state, asking for a repaint when it is a new one.
    void setState(std::int32_t newState);

    std::int32_t state = Normal;
    types::String text;
    const freetype::Font* font = nullptr;
    FontMap* fontMap = nullptr;
    graphics::Rect textBox;
    Look looks[4];
};

} // namespace quorin::gui3d
