#include "samples/intersection/TestView.h"

#include "quorin/application/Message.h"
#include "quorin/graphics3d/Context.h"
#include "quorin/graphics3d/FrameBuffer.h"
#include "quorin/graphics3d/MatrixStack.h"
#include "quorin/graphics3d/Mode.h"
#include "quorin/graphics3d/ModeStack.h"
#include "samples/intersection/RandomObjects.h"

#include <GL/gl.h>

namespace quorin::intersection {

TestView::TestView(const graphics::Rect& frame) : OpenGL(frame) {
    colorBits = 24;
    alphaBits = 8;
    stencilBits = 8;
    depthBits = 24;
}

TestView::~TestView() = default;

bool TestView::handleMessage(application::Message* message) {
    switch (message->getWhat()) {
    case PlaceCube:
        randomCube();
        break;
    case PlaceAlignedBox:
        randomAlignedBox();
        break;
    case PlaceBox:
        randomBox();
        break;
    default:
        break;
    }
    return true;
}

bool TestView::attach() {
    // Without a rendering context there is nothing to set up: the view stays blank.
    if (!OpenGL::attach()) {
        return false;
    }
    context = getContext3d();
    frameBuffer = &context->getFrameBuffer();
    modeStack = &context->getModeStack();
    matrixStack = &context->getMatrixStack();

    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    const graphics::Rect& bounds = getBounds();
    const auto x = static_cast<GLint>(bounds.x);
    const auto y = static_cast<GLint>(bounds.y);
    const auto width = static_cast<GLsizei>(bounds.width);
    const auto height = static_cast<GLsizei>(bounds.height);
    glViewport(x, frameBuffer->height() - y - height, width, height);
    return setupScene();
}

bool TestView::detach() {
    if (context != nullptr) {
        teardownScene();
    }
    context = nullptr;
    frameBuffer = nullptr;
    modeStack = nullptr;
    matrixStack = nullptr;
    return OpenGL::detach();
}

void TestView::render() {
    if (context == nullptr) {
        return;
    }
    modeStack->set(mode);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    frames.fetch_add(1, std::memory_order_acq_rel);
}

bool TestView::mouseMoved(graphics::Point point, std::uint32_t buttons) {
    if (navigation.move(point, buttons)) {
        invalidate();
    }
    return true;
}

bool TestView::setupScene() {
    mode = new graphics3d::Mode();
    mode->depthFunction = GL_LESS;
    mode->depthWrite = true;

    randomCube();
    randomAlignedBox();
    randomBox();
    return true;
}

bool TestView::teardownScene() {
    // Taken off this context's mode stack by its destructor.
    if (mode != nullptr) {
        mode->release();
        mode = nullptr;
    }
    return true;
}

} // namespace quorin::intersection
