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

// A box with a check mark and a label right of it. A left click (press and release over it)
// or Space while it has the root's keyboard focus toggles it and posts a copy of its message
// with the integer parameter "value": 1 for checked, 0 for not. setChecked() changes the state
// without posting, so a program can set its own control without hearing about it. It accepts
// the focus (shown as a ring around the box) while enabled; disabled, it is drawn dimmed and
// takes no input. The box and the mark need no font; the label is drawn once a font is set.
class QUORIN_EXPORT CheckBox : public Control {
    QUORIN_CLASS_PATH(Control, "CheckBox")

public:
    // The looks of the check box.
    enum State : std::int32_t {
        Normal = 0,
        Hover = 1,
        Disabled = 2,
    };

    // The colours of one state.
    struct Look {
        // The colours of the label, the box's face, its border and the check mark.
        Color text;
        Color fill;
        Color border;
        Color mark;
    };

    // The side of the box, in pixels (less when the frame is lower), and the gap between the
    // box and the label.
    static constexpr float BoxSide = 16.0f;
    static constexpr float LabelGap = 6.0f;

    // A check box over `frame`, unchecked, labelled `text`; it posts copies of `message`.
    CheckBox(const graphics::Rect& frame, const application::Message& message, const char* text);
    // Releases the font map.
    ~CheckBox() override;

    // The box (with the mark when checked), the focus ring, and the label in the colours of
    // the current look.
    bool draw() override;
    // A left press arms the box; the release over it toggles it. Every button is taken.
    bool mouseButton(graphics::Point point, std::uint32_t button) override;
    // Takes every move over the box.
    bool mouseMoved(graphics::Point point, std::uint32_t buttons) override;
    // The pointer over the box shows the hover look; leaving it disarms a press.
    bool mouseEntered(graphics::Point point, std::uint32_t buttons) override;
    bool mouseLeft() override;
    // Space toggles the box; it takes the character Space types too. Other keys go on.
    bool keyDown(int key) override;
    bool keyChar(int character, std::uint32_t modifiers) override;
    // While enabled.
    bool acceptsFocus() override;
    // Disarms a press, so a release after the focus came back does not toggle.
    bool focusLost() override;

    // Posts a copy of the message with "value" for the current state; false, with nothing
    // sent, outside a root or when the post is refused.
    bool fire() override;
    // Toggles the state as a click does, posting the message with the new state; false, with
    // nothing changed, while disabled.
    bool toggle();

    // Whether the box is checked; setting it posts nothing and asks for a repaint when it
    // changes.
    bool isChecked() const noexcept { return checked; }
    void setChecked(bool value);
    // The label, and replacing it.
    const types::String& getText() const noexcept { return text; }
    void setText(const char* newText);
    // The label's font (not owned); the next draw takes a new font map for it.
    void setFont(const freetype::Font* newFont);
    const freetype::Font* getFont() const noexcept { return font; }
    // The look drawn now: Disabled while the view is disabled, Hover under the pointer.
    State getState() const noexcept;
    // The colours of look `which`, and replacing them.
    const Look& getLook(State which) const noexcept { return looks[which]; }
    void setLook(State which, const Look& look);
    // The colour of the focus ring, and replacing it.
    const Color& getFocusColor() const noexcept { return focusColor; }
    void setFocusColor(const Color& color);
    // The box in bounds coordinates: BoxSide square (smaller in a lower frame), vertically
    // centred, a little right of the left edge to leave room for the focus ring.
    graphics::Rect getBoxRect() const noexcept;

private:
    void setHover(bool value);

    bool checked = false;
    bool hover = false;
    bool armed = false;
    types::String text;
    const freetype::Font* font = nullptr;
    FontMap* fontMap = nullptr;
    Look looks[3];
    Color focusColor;
};

} // namespace quorin::gui3d
