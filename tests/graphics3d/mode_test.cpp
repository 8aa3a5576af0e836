/*
 * Checks that applying a mode sends its depth, stencil, blend, alpha and colour mask settings to
 * OpenGL, whatever was set before. Each test fills in a Mode, calls scramble() to upset the OpenGL
 * state, applies the mode and reads the state back with queries. Two tests apply through the
 * context's mode stack, which also keeps a copy of the stencil settings; the blending test calls
 * apply() itself. Blend equation and blend colour are optional in the driver, so they are checked
 * only where their functions exist.
 */
#include "GLWindow.h"

#include "quorin/graphics3d/Context.h"
#include "quorin/graphics3d/Mode.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

namespace {

using quorin::graphics3d::Extensions;
using quorin::graphics3d::Mode;
using quorin::tests::glEnabled;
using quorin::tests::glInteger;
using quorin::tests::GLTest;

class ModeTest : public GLTest {
protected:
    // Puts every piece of state a mode covers away from what a default mode states, so a mode
    // that skips a call shows.
    void scramble() {
        // Green stays writable and the other channels do not, so a mode has to change three
        // channels to reach the default and all four to reach a mask that blocks only green.
        glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_FALSE);
        glDisable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        glDepthMask(GL_TRUE);
        glDepthRange(0.25, 0.75);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_NEVER, 9, 0x0F);
        glStencilMask(0xFF);
        glStencilOp(GL_ZERO, GL_INCR, GL_DECR);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // shared() gives null when the driver lacks the function, and also while no table has been
        // published. The equation then stays as it was.
        if (auto equation = Extensions::shared<PFNGLBLENDEQUATIONEXTPROC>(
                Extensions::Entry::glBlendEquationEXT)) {
            equation(GL_MAX_EXT);
        }
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_NEVER, 0.5f);
    }
};

TEST_F(ModeTest, DefaultModeStatesItsWholeState) {
    Mode mode;
    EXPECT_STREQ(mode.getClassPath().getText(), "Object:Resource:Mode");
    EXPECT_FALSE(mode.depthWrite);
    EXPECT_EQ(mode.stencilWriteMask, 0u);
    EXPECT_EQ(mode.stencilCompareMask, 0xFFFFFFFFu);
    EXPECT_EQ(mode.stencilFunction, Mode::Off);
    EXPECT_EQ(mode.alphaFunction, Mode::Off);

    scramble();
    // Setting a mode on the stack applies it at once, so the queries below need no further call.
    context().getModeStack().set(&mode);

    GLboolean colorMask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    for (GLboolean channel : colorMask) {
        EXPECT_EQ(channel, GL_TRUE);
    }
    EXPECT_TRUE(glEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(glInteger(GL_DEPTH_FUNC), GL_LEQUAL);
    // Begins as the opposite of the expected value, so a query that wrote nothing would fail the
    // check.
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_EQ(depthMask, GL_FALSE);
    GLfloat range[2] = {};
    glGetFloatv(GL_DEPTH_RANGE, range);
    EXPECT_EQ(range[0], 0.0f);
    EXPECT_EQ(range[1], 1.0f);
    // The stencil test is off, yet the write mask and operations are stated.
    EXPECT_FALSE(glEnabled(GL_STENCIL_TEST));
    // A write mask of 0 keeps the stencil buffer unchanged even if other code turns the test on
    // later. scramble() had left 0xFF here.
    EXPECT_EQ(glInteger(GL_STENCIL_WRITEMASK), 0);
    EXPECT_EQ(glInteger(GL_STENCIL_FAIL), GL_KEEP);
    EXPECT_EQ(glInteger(GL_STENCIL_PASS_DEPTH_FAIL), GL_KEEP);
    EXPECT_EQ(glInteger(GL_STENCIL_PASS_DEPTH_PASS), GL_KEEP);
    EXPECT_FALSE(glEnabled(GL_BLEND));
    if (Extensions::shared(Extensions::Entry::glBlendEquationEXT) != nullptr) {
        EXPECT_EQ(glInteger(GL_BLEND_EQUATION_EXT), GL_FUNC_ADD_EXT);
    }
    if (Extensions::shared(Extensions::Entry::glBlendColorEXT) != nullptr) {
        // Filled with ones because the expected colour is all zeros, which an untouched zeroed
        // array would match.
        GLfloat color[4] = {1, 1, 1, 1};
        glGetFloatv(GL_BLEND_COLOR_EXT, color);
        for (GLfloat component : color) {
            EXPECT_EQ(component, 0.0f);
        }
    }
    EXPECT_FALSE(glEnabled(GL_ALPHA_TEST));
    // OpenGL holds an error until it is asked for, so this one call covers the calls made above,
    // in the mode as well as in the test.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ModeTest, OnlyOneZeroTurnsBlendingOff) {
    struct Case {
        GLenum source, destination;
        bool blends;
    };
    // With the adding equation, a source of 0.8 over a destination of 0.2 gives 0.8 for one and
    // zero, the same as no blending. The others differ from a plain write: one and one gives 1.0,
    // zero and zero gives 0, and zero and one leaves 0.2. A single zero factor is therefore not
    // enough to turn blending off; the pair must be exactly one and zero.
    const Case cases[] = {
        {GL_ONE, GL_ZERO, false},
        {GL_ONE, GL_ONE, true},
        {GL_ZERO, GL_ZERO, true},
        {GL_ZERO, GL_ONE, true},
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.source << ", " << c.destination);
        Mode mode;
        mode.blendSource = c.source;
        mode.blendDestination = c.destination;
        scramble();
        // scramble() leaves the very factors of the last case, so they are replaced by a pair that
        // no case uses. Factors that match afterwards must come from the mode.
        glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
        mode.apply();
        EXPECT_EQ(glEnabled(GL_BLEND), c.blends);
        // With blending off the factors have no effect, so what they hold is left open.
        if (c.blends) {
            EXPECT_EQ(glInteger(GL_BLEND_SRC), static_cast<GLint>(c.source));
            EXPECT_EQ(glInteger(GL_BLEND_DST), static_cast<GLint>(c.destination));
        }
    }
}

TEST_F(ModeTest, ConfiguredTestsReachOpenGLAndTheStencilCache) {
    Mode mode;
    mode.depthFunction = Mode::Off;
    // Depth writing is asked for together with a depth test that is off. OpenGL writes no depth
    // while the test is off, but the mask must still be sent as stated.
    mode.depthWrite = true;
    mode.depthNear = 0.1f;
    mode.depthFar = 0.9f;
    mode.stencilFunction = GL_EQUAL;
    mode.stencilReference = 3;
    // The two masks share no bits, so mixing up compare and write mask would show. The three
    // stencil operations below differ from each other for the same reason.
    mode.stencilCompareMask = 0x0F;
    mode.stencilWriteMask = 0xF0;
    mode.stencilFail = GL_REPLACE;
    mode.stencilDepthFail = GL_INCR;
    mode.stencilPass = GL_INVERT;
    mode.alphaFunction = GL_GREATER;
    mode.alphaReference = 0.5f;
    mode.colorWrite[1] = false;
    mode.blendEquation = GL_FUNC_SUBTRACT_EXT;
    mode.blendColor[2] = 0.5f;

    scramble();
    // scramble() turns the depth test off, which is what this mode wants. It is turned on again so
    // that the mode has to do the work.
    glEnable(GL_DEPTH_TEST);
    context().getModeStack().set(&mode);

    EXPECT_FALSE(glEnabled(GL_DEPTH_TEST));
    GLboolean depthMask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_EQ(depthMask, GL_TRUE);
    GLfloat range[2] = {};
    glGetFloatv(GL_DEPTH_RANGE, range);
    EXPECT_FLOAT_EQ(range[0], 0.1f);
    EXPECT_FLOAT_EQ(range[1], 0.9f);
    EXPECT_TRUE(glEnabled(GL_STENCIL_TEST));
    EXPECT_EQ(glInteger(GL_STENCIL_FUNC), GL_EQUAL);
    EXPECT_EQ(glInteger(GL_STENCIL_REF), 3);
    EXPECT_EQ(glInteger(GL_STENCIL_VALUE_MASK), 0x0F);
    EXPECT_EQ(glInteger(GL_STENCIL_WRITEMASK), 0xF0);
    EXPECT_EQ(glInteger(GL_STENCIL_FAIL), GL_REPLACE);
    EXPECT_EQ(glInteger(GL_STENCIL_PASS_DEPTH_FAIL), GL_INCR);
    EXPECT_EQ(glInteger(GL_STENCIL_PASS_DEPTH_PASS), GL_INVERT);
    EXPECT_TRUE(glEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(glInteger(GL_ALPHA_TEST_FUNC), GL_GREATER);
    GLfloat alphaReference = 0;
    glGetFloatv(GL_ALPHA_TEST_REF, &alphaReference);
    EXPECT_FLOAT_EQ(alphaReference, 0.5f);
    GLboolean colorMask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    EXPECT_EQ(colorMask[0], GL_TRUE);
    EXPECT_EQ(colorMask[1], GL_FALSE);
    if (Extensions::shared(Extensions::Entry::glBlendEquationEXT) != nullptr) {
        EXPECT_EQ(glInteger(GL_BLEND_EQUATION_EXT), GL_FUNC_SUBTRACT_EXT);
    }
    if (Extensions::shared(Extensions::Entry::glBlendColorEXT) != nullptr) {
        GLfloat color[4] = {};
        glGetFloatv(GL_BLEND_COLOR_EXT, color);
        EXPECT_FLOAT_EQ(color[2], 0.5f);
    }

    // The stack keeps its own copy of the stencil function, reference and compare mask. It must
    // agree with the values just read from OpenGL.
    const auto& modes = context().getModeStack();
    EXPECT_EQ(modes.getStencilFunction(), GL_EQUAL);
    EXPECT_EQ(modes.getStencilReference(), 3);
    EXPECT_EQ(modes.getStencilMask(), 0x0F);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
