#pragma once

#include "quorin/graphics/Point.h"
#include "quorin/object/Object.h"
#include "samples/intersection/Navigation.h"

#include <cstdint>

namespace quorin::intersection {

// Turns pointer movements into navigation: dragging with the left button pans the scene, with
// the middle button turns it, with the right button moves it nearer or farther. Keeps the
// scene matrix built from the result.
//
// Not thread-safe: the interface root feeds it and the scene draw reads it, both on the
// window's thread.
class MouseNavigation : public object::Object {
    QUORIN_CLASS_PATH(Object, "MouseNavigation")

public:
    // The same bits as gui::Window's mouse hooks.
    static constexpr std::uint32_t MouseLeftDown = 0x1000;
    static constexpr std::uint32_t MouseMiddleDown = 0x2000;
    static constexpr std::uint32_t MouseRightDown = 0x4000;
    static constexpr std::uint32_t AnyButtonDown = MouseLeftDown | MouseMiddleDown | MouseRightDown;

    // Scene units per pixel of a pan or zoom drag.
    static constexpr float UnitsPerPixel = 0.1f;
    // 0.36 degrees per pixel of a turning drag.
    static constexpr float DegreesPerPixel = 180.0f * 0.002f;

    MouseNavigation() noexcept;

    // One pointer movement to `point` with the button bits held. The scene matrix is rebuilt
    // whatever the bits; the answer says whether a button was held, that is, whether the scene
    // moved and wants a repaint.
    bool move(graphics::Point point, std::uint32_t buttons);

    // The model-view matrix of the scene, 16 floats stored row by row.
    const float* getSceneMatrix() const noexcept { return sceneMatrix; }
    float at(int row, int column) const noexcept { return sceneMatrix[4 * row + column]; }

    const Navigation& getNavigation() const noexcept { return navigation; }
    // Takes new navigation values; the next move rebuilds the matrix from them.
    void setNavigation(const Navigation& values) noexcept { navigation = values; }
    graphics::Point getPointer() const noexcept { return pointer; }
    graphics::Point getPreviousPointer() const noexcept { return previousPointer; }

private:
    Navigation navigation;
    graphics::Point pointer;
    graphics::Point previousPointer;
    float sceneMatrix[16];
};

} // namespace quorin::intersection
