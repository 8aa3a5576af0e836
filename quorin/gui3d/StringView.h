#pragma once

#include "quorin/Export.h"
#include "quorin/gui3d/Color.h"
#include "quorin/gui3d/View.h"
#include "quorin/types/String.h"

#include <cstdint>

namespace quorin::freetype {
class Font;
}

namespace quorin::gui3d {

class FontMap;

// A line of UTF-8 text in one colour. Its baseline is the top edge of its frame: the glyphs
// rise above the frame's y and only descenders reach into it. By default the line runs on past
// the frame's right edge; a label may instead be cut at its frame's left and right edges, or
// shortened to what fits with "…" at its end. Without a font it draws nothing.
class QUORIN_EXPORT StringView : public View {
    QUORIN_CLASS_PATH(View, "StringView")

public:
    // What a line wider than the frame does.
    enum class Fit : std::int32_t {
        // Runs on past the frame.
        Overflow = 0,
        // Cut at the frame's left and right edges.
        Clip = 1,
        // Shortened by whole characters from its end until it fits with "…" after it.
        Elide = 2,
    };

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
    // What a line wider than the frame does from the next frame on.
    void setFit(Fit newFit);
    Fit getFit() const noexcept { return fit; }
    // The text as the last draw showed it: the text itself, or its elided form.
    const types::String& getShownText() const noexcept { return fit == Fit::Elide ? shown : text; }

    // The text, the font (null: nothing is drawn) and the colour.
    const types::String& getText() const noexcept { return text; }
    const freetype::Font* getFont() const noexcept { return font; }
    const Color& getColor() const noexcept { return color; }

private:
    types::String text;
    const freetype::Font* font = nullptr;
    FontMap* fontMap = nullptr;
    Color color{1.0f, 1.0f, 1.0f, 0.0f};
    Fit fit = Fit::Overflow;
    // The elided form of the text, made again when the text, the font or the width changes.
    types::String shown;
    float shownWidth = -1.0f;
    bool shownValid = false;

    void elide(float width);
};

} // namespace quorin::gui3d
