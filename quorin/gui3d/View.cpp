/*
 * Gives a view its default behaviour: lifecycle hooks answer true, input hooks answer false, and
 * geometry flows from the frame and local transform into bounds and worldTransform. Repaints,
 * focus and pointer changes go through the root, so they have no outside effect while root is
 * null. A changed frame counts only after applyFrame().
 */
#include "quorin/gui3d/View.h"

#include "quorin/gui3d/Root.h"

namespace quorin::gui3d {

View::View(const graphics::Rect& rect) : bounds{0.0f, 0.0f, rect.width, rect.height}, frame(rect) {
    updateTransform();
}

View::~View() {
    if (root != nullptr) {
        // The root's views and handler chains each give up a reference; these keep the
        // removal from destroying the view a second time.
        retain();
        // One reference for each of the two chains.
        retain();
        root->removeView(this);
    }
}

types::String View::getName() const {
    return name;
}

bool View::attached() {
    return true;
}

bool View::detached() {
    return true;
}

bool View::activate() {
    return true;
}

bool View::deactivate() {
    return true;
}

bool View::draw() {
    return true;
}

bool View::resized(gui::Size) {
    return true;
}

gui::Size View::getSize() {
    return {frame.width, frame.height};
}

bool View::focusLost() {
    return true;
}

bool View::keyDown(int) {
    return false;
}

bool View::keyUp(int) {
    return false;
}

bool View::keyChar(int, std::uint32_t) {
    return false;
}

bool View::mouseMoved(graphics::Point, std::uint32_t) {
    return false;
}

bool View::mouseButton(graphics::Point, std::uint32_t) {
    return false;
}

bool View::mouseEntered(graphics::Point, std::uint32_t) {
    return false;
}

bool View::mouseLeft() {
    return false;
}

// Uses the parent's stored worldTransform, so a parent must be updated before its children. With
// an identity local transform, a frame at (10, 20) under a parent translated by (100, 50) puts the
// view's origin at (110, 70).
bool View::updateTransform() {
    graphics::Transform<float> result = localTransform.translated({frame.x, frame.y});
    if (parent != nullptr) {
        result = parent->worldTransform * result;
    }
    worldTransform = result;
    return true;
}

bool View::acceptsFocus() {
    return false;
}

void View::applyFrame() {
    // The frame is moved to the origin first, so bounds hold no position: a local scale of 2 turns
    // a 200 by 100 frame into bounds of 100 by 50.
    bounds = localTransform.inverseMapRect(frame - graphics::Point{frame.x, frame.y});
    updateTransform();
    // Comes after the bounds and transform updates so that an override sees the new geometry.
    resized({frame.width, frame.height});
    invalidate();
}

bool View::invalidate() {
    return root != nullptr && root->invalidate();
}

void View::setEnabled(bool value) {
    if (enabled != value) {
        enabled = value;
        // Keys would otherwise still reach a view that takes no input.
        if (!enabled && root != nullptr && root->getFocusView() == this) {
            // enabled is already false here; enabling the view again does not give the focus back.
            root->setFocusView(nullptr);
        }
        invalidate();
    }
}

void View::setCursor(platform::PointerShape shape) {
    cursor = shape;
    cursorSet = true;
    if (root != nullptr) {
        root->showCursor();
    }
}

} // namespace quorin::gui3d
