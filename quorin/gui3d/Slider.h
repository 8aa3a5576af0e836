#pragma once

#include "quorin/Export.h"
#include "quorin/gui3d/Color.h"
#include "quorin/gui3d/Control.h"

#include <cstdint>

namespace quorin::gui3d {

// A horizontal slider: a track across the frame and a thumb on it at the value, which lies in
// [minimum, maximum]. With a step above 0 the value keeps to minimum + k × step (the highest
// such value not past the maximum is the top); with step 0 it is continuous.
//
// A left press on the track moves the thumb there, a press on the thumb grabs it where it was
// taken, and moves with the button held drag it (while the pointer stays over the slider).
// While it has the root's keyboard focus, Left/Down and Right/Up move it by one step, Page
// Down and Page Up by the page step, Home and End to the ends. Each change made so posts a
// copy of its message with the double parameter "value"; input that leaves the value where it
// was posts nothing. The setters post nothing. It accepts the focus (a ring around the frame)
// while enabled; disabled, it is drawn dimmed and takes no input. It needs no font.
class QUORIN_EXPORT Slider : public Control {
    QUORIN_CLASS_PATH(Control, "Slider")

public:
    // The looks of the slider.
    enum State : std::int32_t {
        Normal = 0,
        Hover = 1,
        Dragging = 2,
        Disabled = 3,
    };

    // The colours of one state.
    struct Look {
        // The colours of the track, its part left of the thumb, the thumb's face and its
        // border.
        Color track;
        Color filled;
        Color thumb;
        Color border;
    };

    // The thumb's width, and the track's height, in pixels.
    static constexpr float ThumbWidth = 10.0f;
    static constexpr float TrackHeight = 4.0f;

    // A slider over `frame` from `minimum` to `maximum` (swapped when given the wrong way
    // round), continuous, at the minimum; it posts copies of `message`.
    Slider(const graphics::Rect& frame, const application::Message& message, double minimum = 0.0,
           double maximum = 1.0);
    ~Slider() override;

    // The track, the part of it up to the thumb, the thumb and, with the focus, the ring.
    bool draw() override;
    // A left press on the thumb grabs it; one on the track moves it there and grabs it. The
    // release lets go. Every button is taken.
    bool mouseButton(graphics::Point point, std::uint32_t button) override;
    // With the thumb grabbed and the left button held, moves it with the pointer.
    bool mouseMoved(graphics::Point point, std::uint32_t buttons) override;
    // The pointer over the slider shows the hover look; leaving it lets go of the thumb.
    bool mouseEntered(graphics::Point point, std::uint32_t buttons) override;
    bool mouseLeft() override;
    // The arrow keys, Page Up and Page Down, Home and End; other keys go on.
    bool keyDown(int key) override;
    // While enabled.
    bool acceptsFocus() override;
    // Lets go of the thumb.
    bool focusLost() override;

    // The value, and setting it (brought into the range and onto the step; posts nothing).
    double getValue() const noexcept { return value; }
    void setValue(double newValue);
    // The range; setting it orders the two ends and brings the value into it.
    double getMinimum() const noexcept { return minimum; }
    double getMaximum() const noexcept { return maximum; }
    void setRange(double newMinimum, double newMaximum);
    // The step the value keeps to and the arrow keys move by; 0 (or less) for a continuous
    // slider, whose arrow keys move by a hundredth of the range.
    double getStep() const noexcept { return step; }
    void setStep(double newStep);
    // The move of Page Up and Page Down; 0 (the default) for a tenth of the range. At least
    // one step either way.
    double getPageStep() const noexcept { return pageStep; }
    void setPageStep(double newPageStep);

    // Posts a copy of the message with "value" for the current value; false, with nothing
    // sent, outside a root or when the post is refused.
    bool fire() override;
    // Moves the value to `newValue` (brought into the range and onto the step) as input does:
    // when it changes, asks for a repaint and posts the message. False when the value stays
    // where it was or the slider is disabled.
    bool changeValue(double newValue);
    // The nearest value the slider can take to `candidate`.
    double constrain(double candidate) const noexcept;

    // The look drawn now.
    State getState() const noexcept;
    // The colours of look `which`, and replacing them.
    const Look& getLook(State which) const noexcept { return looks[which]; }
    void setLook(State which, const Look& look);
    // The colour of the focus ring, and replacing it.
    const Color& getFocusColor() const noexcept { return focusColor; }
    void setFocusColor(const Color& color);

    // The thumb's centre along the track for `at` (a value of the range), in bounds x.
    float positionOf(double at) const noexcept;
    // The value under bounds x `x` (not yet kept to the step).
    double valueAt(float x) const noexcept;
    // The thumb in bounds coordinates, at the current value.
    graphics::Rect getThumbRect() const noexcept;

private:
    // The move of an arrow key, and of a page key.
    double keyStep() const noexcept;
    double pageMove() const noexcept;
    void setHover(bool value);
    void setDragging(bool value);

    double minimum;
    double maximum;
    double value;
    double step = 0.0;
    double pageStep = 0.0;
    bool hover = false;
    bool dragging = false;
    // Where the thumb was taken, from its centre, so grabbing it off-centre does not move it.
    float grabOffset = 0.0f;
    Look looks[4];
    Color focusColor;
};

} // namespace quorin::gui3d
