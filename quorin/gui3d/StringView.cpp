#include "quorin/gui3d/StringView.h"

#include "quorin/gui3d/Context.h"
#include "quorin/gui3d/FontMap.h"

#include "quorin/freetype/Font.h"
#include "quorin/freetype/Utf8.h"

#include <string>
#include <vector>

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
    shownValid = false;
    invalidate();
}

void StringView::setText(const types::String& newText) {
    if (text == newText) {
        return;
    }
    text = newText;
    shownValid = false;
    invalidate();
}

void StringView::setFont(const freetype::Font* newFont) {
    font = newFont;
    shownValid = false;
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

void StringView::setFit(Fit newFit) {
    if (newFit == fit) {
        return;
    }
    fit = newFit;
    shownValid = false;
    invalidate();
}

namespace {

// A combining mark belongs to the character before it: no cut falls just before one.
bool isCombining(char32_t code) noexcept {
    const auto in = [code](char32_t first, char32_t last) { return code >= first && code <= last; };
    return in(0x0300, 0x036F) || in(0x0483, 0x0489) || in(0x0591, 0x05C7) || in(0x0610, 0x061A) ||
           in(0x064B, 0x065F) || code == 0x0670 || in(0x1AB0, 0x1AFF) || in(0x1DC0, 0x1DFF) ||
           in(0x20D0, 0x20FF) || in(0xFE20, 0xFE2F);
}

constexpr const char* Ellipsis = "\xE2\x80\xA6"; // U+2026

} // namespace

// The longest start of the text, cut between whole characters, that fits with the ellipsis
// after it; the widths grow with the length, so a binary search over the cuts finds it.
void StringView::elide(float width) {
    shownValid = true;
    shownWidth = width;
    shown = text;
    if (font->measure(text.getText()).width <= width) {
        return;
    }
    std::vector<std::uint32_t> cuts;
    for (const char* at = text.getText();;) {
        const char* start = at;
        const char32_t code = freetype::utf8::next(at);
        if (code == 0) {
            break;
        }
        if (!isCombining(code)) {
            cuts.push_back(static_cast<std::uint32_t>(start - text.getText()));
        }
    }
    const auto candidate = [this](std::uint32_t length) {
        return std::string(text.getText(), length).append(Ellipsis);
    };
    std::size_t low = 0; // cuts[low - 1] is known to fit; 0: none known
    std::size_t high = cuts.size();
    while (low < high) {
        const std::size_t middle = (low + high + 1) / 2;
        if (font->measure(candidate(cuts[middle - 1]).c_str()).width <= width) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    if (low == 0) {
        // Not even the first character fits: the ellipsis alone where it does, else nothing.
        shown = font->measure(Ellipsis).width <= width ? types::String(Ellipsis) : types::String();
        return;
    }
    shown = types::String(candidate(cuts[low - 1]).c_str());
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
    switch (fit) {
    case Fit::Clip:
        drawing->drawText({0.0f, 0.0f}, text.getText(), 0.0f, getBounds().width);
        break;
    case Fit::Elide:
        if (!shownValid || shownWidth != getBounds().width) {
            elide(getBounds().width);
        }
        drawing->drawText({0.0f, 0.0f}, shown.getText());
        break;
    case Fit::Overflow:
    default:
        drawing->drawText({0.0f, 0.0f}, text.getText());
        break;
    }
    return true;
}

} // namespace quorin::gui3d
