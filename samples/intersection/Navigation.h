#pragma once

namespace quorin::intersection {

// Where the mouse has moved the scene: a shift sideways and up, a shift towards the viewer, and
// two turns in degrees. A plain value: the interface root keeps one and rebuilds the scene
// matrix from it after every pointer movement.
struct Navigation {
    // The scene's origin sits this far in front of the viewer before any zoom.
    static constexpr float Distance = 400.0f;

    float panX = 0.0f;
    float panY = 0.0f;
    float zoom = 0.0f;
    float tiltAngle = 0.0f; // about (1, 0, 1)/√2
    float turnAngle = 0.0f; // about the y axis

    // The scene's model-view matrix, row by row: the tilt times the turn (the turns of the box
    // placement, in the same order), then the shift (panX, panY, zoom - Distance).
    void sceneMatrix(float out[16]) const noexcept;
};

} // namespace quorin::intersection
