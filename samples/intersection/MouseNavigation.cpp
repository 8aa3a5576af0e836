#include "samples/intersection/MouseNavigation.h"

namespace quorin::intersection {

namespace {

// Wraps once, so a long drag keeps the angle near the range; exactly ±360 stays as it is.
float wrapOnce(float degrees) {
    if (degrees > 360.0f) {
        return degrees - 360.0f;
    }
    if (degrees < -360.0f) {
        return degrees + 360.0f;
    }
    return degrees;
}

} // namespace

MouseNavigation::MouseNavigation() noexcept {
    navigation.sceneMatrix(sceneMatrix);
}

bool MouseNavigation::move(graphics::Point point, std::uint32_t buttons) {
    previousPointer = pointer;
    pointer = point;
    // The screen's y grows downwards and the scene's upwards.
    const float dx = previousPointer.x - point.x;
    const float dy = point.y - previousPointer.y;
    if ((buttons & MouseLeftDown) != 0) {
        navigation.panX -= UnitsPerPixel * dx;
        navigation.panY -= UnitsPerPixel * dy;
    }
    if ((buttons & MouseMiddleDown) != 0) {
        navigation.tiltAngle = wrapOnce(navigation.tiltAngle + dy * DegreesPerPixel);
        navigation.turnAngle = wrapOnce(navigation.turnAngle - dx * DegreesPerPixel);
    }
    if ((buttons & MouseRightDown) != 0) {
        navigation.zoom -= UnitsPerPixel * (dy + dx);
    }
    navigation.sceneMatrix(sceneMatrix);
    return (buttons & AnyButtonDown) != 0;
}

} // namespace quorin::intersection
