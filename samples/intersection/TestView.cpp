#include "samples/intersection/TestView.h"

#include "quorin/application/Message.h"
#include "quorin/graphics3d/Context.h"
#include "quorin/graphics3d/FrameBuffer.h"
#include "quorin/gui3d/Button.h"
#include "quorin/gui3d/StringView.h"
#include "quorin/object/Ref.h"
#include "samples/intersection/Gui.h"
#include "samples/intersection/InterfaceFont.h"
#include "samples/intersection/RandomObjects.h"
#include "samples/intersection/Scene.h"

#include "quorin/graphics3d/GL.h"

namespace quorin::intersection {

namespace {

struct ButtonLayout {
    const char* text;
    graphics::Rect frame;
    std::int32_t code;
};

// Top left, one under the other; their anchors stay 0, so they keep their place.
constexpr ButtonLayout buttons[] = {
    {"Rand Cube", {10.0f, 10.0f, 170.0f, 40.0f}, TestView::PlaceCube},
    {"Rand Aligned Box", {10.0f, 60.0f, 170.0f, 40.0f}, TestView::PlaceAlignedBox},
    {"Rand Box", {10.0f, 110.0f, 170.0f, 40.0f}, TestView::PlaceBox},
};

// Near the bottom left, keeping its distance to the bottom edge.
constexpr graphics::Rect labelFrame{10.0f, 290.0f, 170.0f, 40.0f};

} // namespace

TestView::TestView(const graphics::Rect& frame) : OpenGL(frame) {
    colorBits = 24;
    alphaBits = 8;
    stencilBits = 8;
    depthBits = 24;
}

TestView::~TestView() {
    if (fontSource != nullptr) {
        fontSource->release();
    }
}

void TestView::setFontSource(InterfaceFont* source) {
    if (source != nullptr) {
        source->retain();
    }
    if (fontSource != nullptr) {
        fontSource->release();
    }
    fontSource = source;
}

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

    root = new Gui(context, fontSource);
    root->enable();
    return setupScene();
}

bool TestView::detach() {
    if (context != nullptr) {
        teardownScene();
    }
    if (root != nullptr) {
        root->release();
        root = nullptr;
    }
    context = nullptr;
    frameBuffer = nullptr;
    modeStack = nullptr;
    matrixStack = nullptr;
    return OpenGL::detach();
}

void TestView::render() {
    if (scene == nullptr) {
        return;
    }
    scene->draw(root->getSceneMatrix(), randomObjects());
    root->processMessages();
    root->draw();
    frames.fetch_add(1, std::memory_order_acq_rel);
}

bool TestView::setupScene() {
    // Render mode, camera and light, and the materials' colours.
    scene = new Scene(*context);

    // The root holds its views; each handle's reference goes at the end of its scope.
    for (const ButtonLayout& layout : buttons) {
        const auto button = object::make<gui3d::Button>(
            layout.frame, application::Message(layout.code, this), layout.text);
        button->setFont(root->getFont());
        root->addView(button.get());
    }
    const auto text = object::make<gui3d::StringView>(labelFrame, "Models: 0");
    text->setAutoresizeMask(gui::View::AnchorBottom);
    text->setFont(root->getFont());
    root->addView(text.get());
    label.bind(text.get());
    randomObjects().setLabel(&label);

    // Each placement reports, so the label shows the pairs before the first frame.
    randomCube();
    randomAlignedBox();
    randomBox();
    return true;
}

bool TestView::teardownScene() {
    // The report must not reach the label once the root has let it go.
    if (randomObjects().getLabel() == &label) {
        randomObjects().setLabel(nullptr);
    }
    label.bind(nullptr);
    // Takes the mode and the light off this context's stacks.
    if (scene != nullptr) {
        scene->release();
        scene = nullptr;
    }
    return true;
}

} // namespace quorin::intersection
