/*
 * Turns pointer and key input into a number within a range, and draws that number as a thumb on a
 * track. Presses, drags and keys compute a candidate and hand it to changeValue(), which runs it
 * through constrain(), stores it, asks for a repaint and posts the message through the root. The
 * setters use the same constrain() but skip the post. positionOf() and valueAt() are the two
 * directions of one mapping between value and pixels, shared by drawing and dragging, so their
 * margins must stay equal.
 */
#include "quorin/gui3d/Slider.h"

#include "quorin/gui/Window.h"
#include "quorin/gui3d/Context.h"
#include "quorin/gui3d/Root.h"
#include "quorin/platform/VirtualKey.h"

#include <algorithm>
#include <cmath>

namespace quorin::gui3d {

namespace {

// Indexed by Slider::State, so the rows must stay in the order Normal, Hover, Dragging, Disabled.
// Within a row the colours follow Look: track, filled, thumb, border.
constexpr Slider::Look defaultLooks[4] = {
    {{0.3f, 0.3f, 0.3f, 1.0f},
     {0.8f, 0.6f, 0.2f, 1.0f},
     {0.7f, 0.7f, 0.7f, 1.0f},
     {0.9f, 0.9f, 0.9f, 1.0f}},
    {{0.35f, 0.35f, 0.35f, 1.0f},
     {0.9f, 0.7f, 0.25f, 1.0f},
     {0.8f, 0.8f, 0.8f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f}},
    {{0.35f, 0.35f, 0.35f, 1.0f},
     {1.0f, 0.8f, 0.2f, 1.0f},
     {1.0f, 0.8f, 0.2f, 1.0f},
     {1.0f, 1.0f, 1.0f, 1.0f}},
    {{0.2f, 0.2f, 0.2f, 1.0f},
     {0.4f, 0.3f, 0.1f, 1.0f},
     {0.35f, 0.35f, 0.35f, 1.0f},
     {0.4f, 0.4f, 0.4f, 1.0f}},
};

constexpr Color defaultFocus{0.3f, 0.6f, 1.0f, 1.0f};

// Room around the thumb for the focus ring.
constexpr float Inset = 3.0f;

} // namespace

// The members start as the valid range 0 to 1 because setRange() reads the old value and returns
// early on a NaN end, which leaves this range in force.
Slider::Slider(const graphics::Rect& frame, const application::Message& message, double low,
               double high)
    : Control(frame, message), minimum(0.0), maximum(1.0), value(0.0), focusColor(defaultFocus) {
    for (int i = 0; i < 4; ++i) {
        looks[i] = defaultLooks[i];
    }
    setRange(low, high);
    // setRange() only clamps the initial 0, which for a range of -5 to 5 would leave the thumb in
    // the middle.
    value = minimum;
}

Slider::~Slider() = default;

// A NaN candidate yields the current value, so callers that compare the result with it see no
// change.
double Slider::constrain(double candidate) const noexcept {
    if (std::isnan(candidate)) {
        return value;
    }
    double result = std::clamp(candidate, minimum, maximum);
    if (step > 0.0) {
        // Whole steps from the minimum; the top is the last one not past the maximum (the
        // small allowance keeps a range that is a whole number of steps from losing its last
        // step to rounding).
        const double top = std::floor((maximum - minimum) / step + 1e-9);
        // The rounded count is clamped as well as the value: for 0 to 11 with step 3, top is 3,
        // and a candidate of 11 rounds to 4 steps, which would give 12; the clamp gives 9.
        const double k = std::clamp(std::round((result - minimum) / step), 0.0, top);
        result = minimum + k * step;
    }
    return result;
}

void Slider::setValue(double newValue) {
    const double kept = constrain(newValue);
    if (kept != value) {
        value = kept;
        invalidate();
    }
}

void Slider::setRange(double newMinimum, double newMaximum) {
    if (std::isnan(newMinimum) || std::isnan(newMaximum)) {
        return;
    }
    // std::clamp in constrain() requires the lower bound not to exceed the upper.
    if (newMaximum < newMinimum) {
        std::swap(newMinimum, newMaximum);
    }
    minimum = newMinimum;
    maximum = newMaximum;
    // Steps count from the minimum, so moving it can shift a value that is still in range: with
    // step 4 and value 4, a new range of 1 to 10 gives 5.
    value = constrain(value);
    invalidate();
}

void Slider::setStep(double newStep) {
    step = newStep > 0.0 ? newStep : 0.0; // NaN fails the test too
    value = constrain(value);
    invalidate();
}

void Slider::setPageStep(double newPageStep) {
    pageStep = newPageStep > 0.0 ? newPageStep : 0.0;
}

double Slider::keyStep() const noexcept {
    return step > 0.0 ? step : (maximum - minimum) / 100.0;
}

double Slider::pageMove() const noexcept {
    const double page = pageStep > 0.0 ? pageStep : (maximum - minimum) / 10.0;
    // A page smaller than a step could round back to where it began: for 0 to 10 with step 5, a
    // tenth is 1, so the move becomes 5.
    return std::max(page, keyStep());
}

bool Slider::changeValue(double newValue) {
    if (!isEnabled()) {
        return false;
    }
    const double kept = constrain(newValue);
    if (kept == value) {
        return false;
    }
    // Stored before fire(), which reads the member for the message. The result of the post is not
    // passed on: true means the value changed.
    value = kept;
    invalidate();
    fire();
    return true;
}

bool Slider::fire() {
    Root* owner = getRoot();
    if (owner == nullptr) {
        return false;
    }
    // A copy, so the prepared message does not gather a "value" per change.
    application::Message changed(getMessage());
    changed.addDouble("value", value);
    return owner->postMessage(changed);
}

Slider::State Slider::getState() const noexcept {
    if (!isEnabled()) {
        return Disabled;
    }
    if (dragging) {
        return Dragging;
    }
    return hover ? Hover : Normal;
}

void Slider::setLook(State which, const Look& look) {
    looks[which] = look;
    invalidate();
}

void Slider::setFocusColor(const Color& color) {
    if (focusColor == color) {
        return;
    }
    focusColor = color;
    invalidate();
}

void Slider::setHover(bool newHover) {
    if (hover != newHover) {
        hover = newHover;
        invalidate();
    }
}

void Slider::setDragging(bool newDragging) {
    if (dragging != newDragging) {
        dragging = newDragging;
        invalidate();
    }
}

// The thumb's centre travels between points half a thumb plus the inset from either side. For x 0
// and width 116 that is 8 to 108, so a value halfway through the range sits at 58.
float Slider::positionOf(double at) const noexcept {
    const graphics::Rect& area = getBounds();
    const float left = area.x + Inset + ThumbWidth * 0.5f;
    const float length = std::max(0.0f, area.width - 2.0f * Inset - ThumbWidth);
    // With equal ends the division below would be by zero.
    if (maximum <= minimum) {
        return left;
    }
    const double t = std::clamp((at - minimum) / (maximum - minimum), 0.0, 1.0);
    return left + static_cast<float>(t) * length;
}

double Slider::valueAt(float x) const noexcept {
    const graphics::Rect& area = getBounds();
    const float left = area.x + Inset + ThumbWidth * 0.5f;
    const float length = area.width - 2.0f * Inset - ThumbWidth;
    if (length <= 0.0f) {
        return minimum;
    }
    const double t = std::clamp(static_cast<double>((x - left) / length), 0.0, 1.0);
    return minimum + t * (maximum - minimum);
}

graphics::Rect Slider::getThumbRect() const noexcept {
    const graphics::Rect& area = getBounds();
    return {positionOf(value) - ThumbWidth * 0.5f, area.y + Inset, ThumbWidth,
            std::max(0.0f, area.height - 2.0f * Inset)};
}

bool Slider::mouseButton(graphics::Point point, std::uint32_t button) {
    if (!isEnabled()) {
        return false;
    }
    if (button == gui::Window::MouseLeftDown) {
        const graphics::Rect thumb = getThumbRect();
        if (point.x >= thumb.x && point.x <= thumb.x + thumb.width) {
            // With the centre at 58, a press at 61 stores 3; a later move to 71 is then read as
            // 68, keeping the same spot of the thumb under the pointer.
            grabOffset = point.x - positionOf(value);
        } else {
            grabOffset = 0.0f;
            changeValue(valueAt(point.x));
        }
        setDragging(true);
    } else if (button == gui::Window::MouseLeftUp) {
        setDragging(false);
    }
    return true;
}

bool Slider::mouseMoved(graphics::Point point, std::uint32_t buttons) {
    if (!isEnabled()) {
        return false;
    }
    if (dragging) {
        if ((buttons & gui::Window::MouseLeftDown) == 0) {
            // The release went elsewhere.
            setDragging(false);
        } else {
            changeValue(valueAt(point.x - grabOffset));
        }
    }
    return true;
}

// Hover is tracked even while disabled; getState() puts Disabled first, so it shows only once the
// slider is enabled.
bool Slider::mouseEntered(graphics::Point, std::uint32_t) {
    setHover(true);
    return true;
}

bool Slider::mouseLeft() {
    setHover(false);
    setDragging(false);
    return true;
}

bool Slider::keyDown(int key) {
    if (!isEnabled()) {
        return false;
    }
    // A handled key is taken even when the value is already at its end, so it does not go on to
    // the root's own hooks.
    switch (key) {
    case platform::key::Left:
    case platform::key::Down:
        changeValue(value - keyStep());
        return true;
    case platform::key::Right:
    case platform::key::Up:
        changeValue(value + keyStep());
        return true;
    case platform::key::PageDown:
        changeValue(value - pageMove());
        return true;
    case platform::key::PageUp:
        changeValue(value + pageMove());
        return true;
    case platform::key::Home:
        changeValue(minimum);
        return true;
    case platform::key::End:
        changeValue(maximum);
        return true;
    default:
        return false;
    }
}

bool Slider::acceptsFocus() {
    return isEnabled();
}

bool Slider::focusLost() {
    setDragging(false);
    return true;
}

bool Slider::draw() {
    Context* drawing = getContext();
    if (drawing == nullptr) {
        return true;
    }
    const Look& look = looks[getState()];
    const graphics::Rect& area = getBounds();
    const float left = area.x + Inset + ThumbWidth * 0.5f;
    const float right = area.x + area.width - Inset - ThumbWidth * 0.5f;
    const float middle = area.y + std::floor(area.height * 0.5f);
    const float at = positionOf(value);
    const float top = middle - TrackHeight * 0.5f;
    drawing->setColor(look.track);
    drawing->fillRect({left, top, std::max(0.0f, right - left), TrackHeight});
    drawing->setColor(look.filled);
    // Painted over the full track, and before the thumb, which covers the seam at its centre.
    drawing->fillRect({left, top, std::max(0.0f, at - left), TrackHeight});
    const graphics::Rect thumb = getThumbRect();
    drawing->setColor(look.thumb);
    drawing->fillRect(thumb);
    drawing->setColor(look.border);
    drawing->strokeRect(thumb);
    Root* owner = getRoot();
    if (isEnabled() && owner != nullptr && owner->getFocusView() == this) {
        drawing->setColor(focusColor);
        drawing->strokeRect({area.x + 0.5f, area.y + 0.5f, area.width - 1.0f, area.height - 1.0f});
    }
    return true;
}

} // namespace quorin::gui3d
