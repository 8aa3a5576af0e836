#pragma once

#include "quorin/graphics/Point.h"
#include "quorin/object/Object.h"

#include <cstdint>

namespace quorin::intersection {

// How the mouse has moved the scene: dragging with the left button pans it, with the middle
// button turns it, with the right button moves it nearer or farther. The result is the scene's
// model-view matrix, which starts 400 units in front of the viewer.
//
// Not thread-safe: the interface root feeds it and the scene draw reads it, both on the
// window's thread.
class Navigation : public object::Object {
    QUORIN_CLASS_PATH(Object, "Navigation")

public:
    // The same bits as gui::Window's mouse hooks.
    static constexpr std::uint32_t MouseLeftDown = 0x1000;
    static constexpr std::uint32_t MouseMiddleDown = 0x2000;
    static constexpr std::uint32_t MouseRightDown = 0x4000;
    static constexpr std::uint32_t AnyButtonDown = MouseLeftDown | MouseMiddleDown | MouseRightDown;

    // Distance of the scene in front of the viewer before any zoom.
    static constexpr float SceneDistance = 400.0f;
    // Scene units per pixel of a pan or zoom drag.
    static constexpr float PanPerPixel = 0.1f;
    // 0.36 degrees per pixel of a turning drag.
    static constexpr float DegreesPerPixel = 180.0f * 0.002f;

    Navigation() noexcept;

    // One pointer movement to `point` with the button bits held. The scene matrix is rebuilt
    // whatever the bits; the answer says whether a button was held, that is, whether the scene
    // moved and wants a repaint.
    bool move(graphics::Point point, std::uint32_t buttons);

    // Rebuilds the matrix from the pan, zoom and angles.
    void rebuild();

    // The model-view matrix of the scene, 16 floats stored row by row.
    const float* getSceneMatrix() const noexcept { return &sceneMatrix[0][0]; }
    float at(int row, int column) const noexcept { return sceneMatrix[row][column]; }

    float getPanX() const noexcept { return panX; }
    float getPanY() const noexcept { return panY; }
    float getZoom() const noexcept { return zoom; }
    float getTiltAngle() const noexcept { return tiltAngle; }
    float getTurnAngle() const noexcept { return turnAngle; }
    void setTiltAngle(float degrees) noexcept { tiltAngle = degrees; }
    void setTurnAngle(float degrees) noexcept { turnAngle = degrees; }
    graphics::Point getPointer() const noexcept { return pointer; }
    graphics::Point getPreviousPointer() const noexcept { return previousPointer; }

private:
    float panX = 0.0f;
    float panY = 0.0f;
    float zoom = 0.0f;
    float tiltAngle = 0.0f; // degrees, about (1, 0, 1)/√2
    float turnAngle = 0.0f; // degrees, about the y axis
    graphics::Point pointer;
    graphics::Point previousPointer;
    float sceneMatrix[4][4];
};

} // namespace quorin::intersection
