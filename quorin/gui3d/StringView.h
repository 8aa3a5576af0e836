#pragma once

#include "quorin/Export.h"
#include "quorin/gui3d/Color.h"
#include "quorin/gui3d/View.h"
#include "quorin/types/String.h"

namespace quorin::freetype {
class Font;
}

namespace quorin::gui3d {

class FontMap;

// A line of text in one colour. Its baseline is the top edge of its frame: the glyphs rise
// above the frame's y and only descenders reach into it. Without a font it draws nothing.
class QUORIN_EXPORT StringView : public View {
    QUORIN_CLASS_PATH(View, "StringView")

public:
    // A label over `frame` showing `text`.
    StringView(const graphics::Rect& frame, const char* text);
    // Releases the font map.
    ~StringView() override;

    bool draw() override;

    // The next frame shows the new text; each change asks for one (the same text again asks
    // for none).
    void setText(const char* newText);
    void setText(const types::String& newText);
    // The font (not owned); the next draw takes a new font map for it.
    void setFont(const freetype::Font* newFont);
    // The colour of the text from the next frame on.
    void setColor(const Color& newColor);

    // The text, the font (null: nothing is drawn) and the colour.
    const types::String& getText() const noexcept { return text; }
    const freetype::Font* getFont() const noexcept { return font; }
    const Color& getColor() const noexcept { return color; }

private:
    types::String text;
    const freetype::Font* font = nullptr;
    FontMap* fontMap = nullptr;
    Color color{1.0f, 1.0f, 1.0f, 0.0f};
};

} // namespace quorin::gui3d
