// The scene drawn by real Mesa into a real window's frame buffer, read back pixel by pixel.
#include "quorin/graphics3d/Context.h"
#include "samples/intersection/Navigation.h"
#include "samples/intersection/Primitives.h"
#include "samples/intersection/RandomObjects.h"
#include "samples/intersection/Scene.h"
#include "tests/graphics3d/GLWindow.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace quorin::intersection;
using quorin::tests::glEnabled;
using quorin::tests::glInteger;
using quorin::tests::GLWindow;
namespace platform = quorin::platform;
namespace graphics3d = quorin::graphics3d;

constexpr int Side = 200;

struct Pixel {
    int red, green, blue;
};

std::string describe(const Pixel& p) {
    return "(" + std::to_string(p.red) + ", " + std::to_string(p.green) + ", " +
           std::to_string(p.blue) + ")";
}

enum class Seen { Background, Red, Green, Blue, Other };

// What a pixel shows: black, or lit in one clear hue (the highlight and the other channels of
// the diffuse colour lift the weaker channels to about half).
Seen classify(const Pixel& p) {
    if (p.red < 8 && p.green < 8 && p.blue < 8) {
        return Seen::Background;
    }
    auto dominant = [](int strong, int weak1, int weak2) {
        return strong > 200 && weak1 < strong - 60 && weak2 < strong - 60;
    };
    if (dominant(p.red, p.green, p.blue)) {
        return Seen::Red;
    }
    if (dominant(p.green, p.red, p.blue)) {
        return Seen::Green;
    }
    if (dominant(p.blue, p.red, p.green)) {
        return Seen::Blue;
    }
    return Seen::Other;
}

// A scene on a fresh Side × Side window, with solids of its own placed by each case.
class SceneTest : public testing::Test {
protected:
    void SetUp() override {
        if (!platform::display().isAvailable()) {
            GTEST_SKIP() << "no display";
        }
        gl = new GLWindow(Side, Side);
        ASSERT_TRUE(gl->isReady()) << "no OpenGL context on this display";
        context = graphics3d::Context::lookup();
        glViewport(0, 0, Side, Side);
        glClearColor(0, 0, 0, 0);
        scene = new Scene(*context);
        // Solids far out of sight unless a case places them.
        objects.cube = Cube{{0, 0, 5000}, 1};
        objects.alignedBox = AlignedBox{{0, 0, 5000}, {1, 1, 5001}};
        objects.box = Box({0, 0, 5000}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    }

    void TearDown() override {
        if (scene != nullptr) {
            scene->release();
        }
        delete gl;
    }

    void draw() {
        float rows[16];
        navigation.sceneMatrix(rows);
        scene->draw(rows, objects);
        glFinish();
    }

    // The pixel where a point of the scene lands, with y counted from the top of the view.
    Pixel pixelOf(const Vector& point) {
        float rows[16];
        navigation.sceneMatrix(rows);
        const float p[4] = {point.x, point.y, point.z, 1};
        float eye[4];
        for (int i = 0; i < 4; ++i) {
            eye[i] = rows[4 * i] * p[0] + rows[4 * i + 1] * p[1] + rows[4 * i + 2] * p[2] +
                     rows[4 * i + 3] * p[3];
        }
        float projection[16];
        scene->getCamera().projection(projection);
        float clip[4];
        for (int i = 0; i < 4; ++i) {
            clip[i] = 0;
            for (int k = 0; k < 4; ++k) {
                clip[i] += projection[4 * i + k] * eye[k];
            }
        }
        const int x = static_cast<int>((clip[0] / clip[3] + 1) / 2 * Side);
        const int y = static_cast<int>((clip[1] / clip[3] + 1) / 2 * Side);
        return pixelAt(x, y);
    }

    // The frame buffer's own pixel, y from the bottom as OpenGL counts.
    static Pixel pixelAt(int x, int y) {
        unsigned char rgba[4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return Pixel{rgba[0], rgba[1], rgba[2]};
    }

    GLWindow* gl = nullptr;
    graphics3d::Context* context = nullptr;
    Scene* scene = nullptr;
    RandomObjects objects;
    Navigation navigation;
};

#define EXPECT_SEEN(pixel, seen)                                                                   \
    do {                                                                                           \
        const Pixel p_ = (pixel);                                                                  \
        EXPECT_EQ(classify(p_), seen) << #pixel << " is " << describe(p_);                         \
    } while (false)

TEST_F(SceneTest, EachSolidShowsInItsColourOverBlack) {
    objects.cube = Cube{{-110, 0, 0}, 30};
    objects.alignedBox = AlignedBox{{-30, -30, -30}, {30, 30, 30}};
    objects.box = Box({110, 0, 0}, {30, 0, 0}, {0, 30, 0}, {0, 0, 30});
    draw();
    EXPECT_SEEN(pixelOf(objects.cube.centre), Seen::Red);
    EXPECT_SEEN(pixelOf({0, 0, 0}), Seen::Green);
    EXPECT_SEEN(pixelOf(objects.box.centre), Seen::Blue);
    // Between and around the solids, and in the corners: nothing but the clear colour.
    EXPECT_SEEN(pixelOf({-55, 0, 0}), Seen::Background);
    EXPECT_SEEN(pixelOf({0, 100, 0}), Seen::Background);
    EXPECT_SEEN(pixelAt(2, 2), Seen::Background);
    EXPECT_SEEN(pixelAt(Side - 3, Side - 3), Seen::Background);
}

// The whole picture of three solids, turned so that lit and shaded faces, edges and the depth
// test all show. With QUORIN_SCENE_PICTURE set it is written there as a binary PPM (top row
// first), so the picture of one backend can be compared with another's, byte for byte.
TEST_F(SceneTest, ThePictureOfThreeSolidsIsWholeAndCanBeKept) {
    objects.cube = Cube{{-110, 0, 0}, 30};
    objects.alignedBox = AlignedBox{{-30, -30, -30}, {30, 30, 30}};
    objects.box = Box({110, 0, 0}, {30, 0, 0}, {0, 30, 0}, {0, 0, 30});
    navigation = Navigation{0, 0, 0, 30, 40};
    draw();
    std::vector<unsigned char> rgb(static_cast<std::size_t>(Side * Side * 3));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, Side, Side, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    int hues[5] = {};
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        ++hues[static_cast<int>(classify(Pixel{rgb[i], rgb[i + 1], rgb[i + 2]}))];
    }
    EXPECT_GT(hues[static_cast<int>(Seen::Background)], Side * Side / 2);
    EXPECT_GT(hues[static_cast<int>(Seen::Red)], 100);
    EXPECT_GT(hues[static_cast<int>(Seen::Green)], 100);
    EXPECT_GT(hues[static_cast<int>(Seen::Blue)], 100);
    const char* keep = std::getenv("QUORIN_SCENE_PICTURE");
    if (keep == nullptr || keep[0] == '\0') {
        return;
    }
    std::ofstream out(keep, std::ios::binary | std::ios::trunc);
    out << "P6\n" << Side << ' ' << Side << "\n255\n";
    for (int row = Side - 1; row >= 0; --row) {
        out.write(reinterpret_cast<const char*>(rgb.data()) + row * Side * 3, Side * 3);
    }
    out.close();
    EXPECT_TRUE(out.good()) << "cannot write " << keep;
}

TEST_F(SceneTest, TurnedBoxShowsOnEveryFaceTowardsTheViewer) {
    // A box turned by the program's own placement, moved to the middle: its lit faces all face
    // the viewer, so wrong normals (black or dim faces) show at once.
    objects.randomBox();
    const Vector* u = objects.box.halfAxes;
    objects.box = Box({0, 0, 0}, u[0], u[1], u[2]);
    draw();
    EXPECT_SEEN(pixelOf({0, 0, 0}), Seen::Blue);
}

TEST_F(SceneTest, NearerSolidHidesTheOneBehindIt) {
    // The aligned box is drawn after the cube, but lies behind it.
    objects.cube = Cube{{0, 0, 100}, 20};
    objects.alignedBox = AlignedBox{{-60, -60, -60}, {60, 60, 60}};
    draw();
    EXPECT_SEEN(pixelOf({0, 0, 120}), Seen::Red);
    EXPECT_SEEN(pixelOf({45, 45, 60}), Seen::Green);
    // The next frame starts from a cleared depth buffer: the cube moved away leaves no hole.
    objects.cube = Cube{{0, 0, 5000}, 1};
    draw();
    EXPECT_SEEN(pixelOf({0, 0, 60}), Seen::Green);
}

TEST_F(SceneTest, NavigationMovesThePicture) {
    struct Case {
        const char* name;
        Vector cube;      // where the cube sits in the scene
        Navigation moved; // the navigation after the movement
        Vector shownAt;   // a scene point, seen without the movement, where the cube shows after
    };
    const Case cases[] = {
        // Pan right and up: the picture follows (the view's y grows upwards).
        {"pan", {0, 0, 0}, {100, 60, 0, 0, 0}, {100, 60, 0}},
        // A quarter turn about y takes the cube from the right into the middle.
        {"turn", {100, 0, 0}, {0, 0, 0, 0, 90}, {0, 0, 0}},
        // A half tilt about the diagonal of x and z takes it from the top to the bottom.
        {"tilt", {0, 100, 0}, {0, 0, 0, 180, 0}, {0, -100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        objects.cube = Cube{c.cube, 15};
        navigation = Navigation();
        draw();
        EXPECT_SEEN(pixelOf(c.cube), Seen::Red);
        EXPECT_SEEN(pixelOf(c.shownAt), Seen::Background);

        const Navigation still = navigation;
        navigation = c.moved;
        draw();
        // Look up the old places with the old matrix: the picture has moved on the screen.
        navigation = still;
        EXPECT_SEEN(pixelOf(c.shownAt), Seen::Red);
        EXPECT_SEEN(pixelOf(c.cube), Seen::Background);
    }
}

TEST_F(SceneTest, ZoomBringsTheSceneNearer) {
    objects.cube = Cube{{0, 0, 0}, 20};
    // About 0.15 of the half view right of the middle: beside the cube at 400, on it at 100.
    const int beside = Side / 2 + static_cast<int>(0.15f * Side / 2);
    draw();
    EXPECT_SEEN(pixelAt(Side / 2, Side / 2), Seen::Red);
    EXPECT_SEEN(pixelAt(beside, Side / 2), Seen::Background);
    navigation.zoom = 300;
    draw();
    EXPECT_SEEN(pixelAt(beside, Side / 2), Seen::Red);
    // Moved behind the viewer, the cube is cut off by the near plane: nothing shows.
    navigation.zoom = 500;
    draw();
    EXPECT_SEEN(pixelAt(Side / 2, Side / 2), Seen::Background);
}

TEST_F(SceneTest, LightIsSentOnceAndFixedToTheViewer) {
    // Built after other drawing left a model-view matrix behind: the light still lies along
    // (0.1, 0.2, 1.0) in eye coordinates.
    scene->release();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(5, 6, 7);
    glRotatef(90, 0, 1, 0);
    scene = new Scene(*context);
    EXPECT_TRUE(glEnabled(GL_LIGHT0));
    EXPECT_EQ(context->getLightStack().get(0), &scene->getLight());
    float position[4];
    glGetLightfv(GL_LIGHT0, GL_POSITION, position);
    EXPECT_NEAR(position[0], 0.1f, 1e-6);
    EXPECT_NEAR(position[1], 0.2f, 1e-6);
    EXPECT_NEAR(position[2], 1.0f, 1e-6);
    EXPECT_EQ(position[3], 0.0f);
    float values[4];
    glGetLightfv(GL_LIGHT0, GL_SPECULAR, values);
    EXPECT_FLOAT_EQ(values[0], 0.3f);
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, values);
    EXPECT_EQ(values[0], 0.0f);
    glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, values);
    EXPECT_EQ(values[0], 180.0f);

    // Frames find the light in its slot and send nothing: a light changed behind the stack's
    // back stays changed, even with the scene turned.
    const float dim[4] = {0.25f, 0.25f, 0.25f, 0};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, dim);
    navigation.turnAngle = 45;
    draw();
    draw();
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, values);
    EXPECT_EQ(values[0], 0.25f);
    glGetLightfv(GL_LIGHT0, GL_POSITION, position);
    EXPECT_NEAR(position[0], 0.1f, 1e-6);
}

TEST_F(SceneTest, ModeIsSentOnlyAfterTheStackForgetsIt) {
    draw();
    EXPECT_EQ(context->getModeStack().get(), &scene->getMode());
    EXPECT_EQ(glInteger(GL_DEPTH_FUNC), GL_LESS);
    EXPECT_TRUE(glEnabled(GL_DEPTH_TEST));
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(depthWrite, GL_TRUE);
    EXPECT_TRUE(glEnabled(GL_LIGHTING));
    EXPECT_FALSE(glEnabled(GL_CULL_FACE));
    EXPECT_EQ(glInteger(GL_LIGHT_MODEL_TWO_SIDE), 1);
    EXPECT_EQ(glInteger(GL_LIGHT_MODEL_LOCAL_VIEWER), 1);

    glDepthFunc(GL_ALWAYS);
    draw();
    EXPECT_EQ(glInteger(GL_DEPTH_FUNC), GL_ALWAYS);
    // The interface pass resets the stack after every frame, and the next frame states the mode
    // again, with lighting on and culling off.
    context->getModeStack().reset();
    glDisable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    draw();
    EXPECT_EQ(glInteger(GL_DEPTH_FUNC), GL_LESS);
    EXPECT_TRUE(glEnabled(GL_LIGHTING));
    EXPECT_FALSE(glEnabled(GL_CULL_FACE));
}

// The frame's clear empties the stencil buffer as well, whatever an earlier pass left there, so
// the driver clears the depth-stencil words whole instead of keeping their stencil bits.
TEST_F(SceneTest, ClearEmptiesTheStencilBuffer) {
    glStencilMask(~0u);
    glClearStencil(7);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(0);
    draw();
    GLuint writeMask = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, reinterpret_cast<GLint*>(&writeMask));
    EXPECT_EQ(writeMask & 0xFFu, 0xFFu);
    unsigned char stencil[4] = {9, 9, 9, 9};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 2, 2, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil);
    for (unsigned char value : stencil) {
        EXPECT_EQ(value, 0);
    }
}

void expectMaterial(const ColourMaterial& material) {
    struct Colour {
        GLenum name;
        const float* expected;
    };
    const Colour colours[] = {{GL_AMBIENT, material.ambient},
                              {GL_DIFFUSE, material.diffuse},
                              {GL_SPECULAR, material.specular},
                              {GL_EMISSION, material.emission}};
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        for (const Colour& colour : colours) {
            float sent[4];
            glGetMaterialfv(face, colour.name, sent);
            for (int i = 0; i < 4; ++i) {
                EXPECT_FLOAT_EQ(sent[i], colour.expected[i])
                    << "face " << face << ", colour " << colour.name << ", component " << i;
            }
        }
        float shininess = -1;
        glGetMaterialfv(face, GL_SHININESS, &shininess);
        EXPECT_EQ(shininess, material.shininess);
    }
}

TEST_F(SceneTest, MaterialsAreSentThroughTheStack) {
    const float diffuse[3][4] = {{1, 0.2f, 0.2f, 0}, {0.2f, 1, 0.2f, 0}, {0.2f, 0.2f, 1, 0}};
    const ColourMaterial* materials[3] = {&cubeMaterial(), &alignedBoxMaterial(), &boxMaterial()};
    for (int i = 0; i < 3; ++i) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(materials[i]->diffuse[c], diffuse[i][c]) << "material " << i;
            EXPECT_EQ(materials[i]->ambient[c], c < 3 ? 0.2f : 0.0f) << "material " << i;
        }
    }
    draw();
    // The box is drawn last: its material is in force, and the stack knows it.
    EXPECT_EQ(context->getMaterialStack().get(), &boxMaterial());
    expectMaterial(boxMaterial());

    // Setting it again sends nothing; the cube's, a change, is sent whole.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 7);
    context->getMaterialStack().set(&boxMaterial());
    float shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_EQ(shininess, 7);
    context->getMaterialStack().set(&cubeMaterial());
    expectMaterial(cubeMaterial());
    EXPECT_EQ(glInteger(GL_COLOR_MATERIAL_PARAMETER), GL_AMBIENT_AND_DIFFUSE);
    EXPECT_EQ(glInteger(GL_COLOR_MATERIAL_FACE), GL_FRONT_AND_BACK);
    EXPECT_FALSE(glEnabled(GL_COLOR_MATERIAL));
    float current[4];
    glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_FLOAT_EQ(current[0], 0.2f);
    EXPECT_FLOAT_EQ(current[3], 0.0f);
}

TEST_F(SceneTest, DefaultMaterialSendsBlackWithoutShine) {
    ColourMaterial plain;
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 50);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, grey);
    context->getMaterialStack().set(&plain);
    expectMaterial(plain);
    // Destroyed while current, it leaves the stack empty rather than naming a dead material.
    context->getMaterialStack().reset();
    {
        ColourMaterial doomed;
        context->getMaterialStack().set(&doomed);
    }
    EXPECT_EQ(context->getMaterialStack().get(), nullptr);
}

TEST_F(SceneTest, CameraLoadsItsProjectionAndKeepsTheMatrixMode) {
    Camera camera;
    camera.window = {-5, -10, 20, 30};
    camera.transform[3] = 0.5f; // something not symmetric, so a transposed load would show
    glMatrixMode(GL_TEXTURE);
    camera.apply();
    EXPECT_EQ(glInteger(GL_MATRIX_MODE), GL_TEXTURE);
    float loaded[16];
    glGetFloatv(GL_PROJECTION_MATRIX, loaded); // column by column
    float rows[16];
    camera.projection(rows);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_FLOAT_EQ(loaded[4 * j + i], rows[4 * i + j]) << "row " << i << ", column " << j;
        }
    }
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(SceneTest, DrawReportsThePairsToTheLabel) {
    class Text : public Label {
    public:
        void setText(const char* value) override { text = value; }
        std::string text = "Models: 0";
    };
    Text label;
    objects.setLabel(&label);
    objects.cube = Cube{{0, 0, 0}, 30};
    objects.alignedBox = AlignedBox{{10, 10, 10}, {50, 50, 50}};
    draw();
    EXPECT_EQ(label.text, "Cube+AlignedBox  ");
    objects.setLabel(nullptr);
}

TEST_F(SceneTest, ReleasingTheSceneTakesItsStateOffTheStacks) {
    draw();
    scene->release();
    scene = nullptr;
    EXPECT_EQ(context->getModeStack().get(), nullptr);
    EXPECT_EQ(context->getLightStack().get(0), nullptr);
    EXPECT_FALSE(glEnabled(GL_LIGHT0));
}

} // namespace
