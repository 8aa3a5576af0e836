/*
 * Checks the stacks through which a context sets matrix mode, materials, lights, modes, shaders
 * and textures, each of which remembers what is current and filters out repeats. Resources that
 * log their apply and unapply calls show what a stack asked for and in which order. Other tests
 * change OpenGL directly, behind a stack's back: if the change survives the next call, the stack
 * sent nothing. Several tests destroy a resource while it is set and expect its stack to let go of
 * it. The stacks belong to the fixture's context, so each test starts with empty ones.
 */
#include "GLWindow.h"

#include "quorin/graphics/PixelFormat.h"
#include "quorin/graphics3d/Context.h"
#include "quorin/graphics3d/Light.h"
#include "quorin/graphics3d/Material.h"
#include "quorin/graphics3d/Mode.h"
#include "quorin/graphics3d/Texture2D.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace quorin::graphics3d;
using quorin::tests::glEnabled;
using quorin::tests::glInteger;
using quorin::tests::GLTest;
namespace pixelformat = quorin::graphics::pixelformat;

// Resources that write what was asked of them into one shared log.
using Log = std::vector<std::string>;

// Only logs and leaves OpenGL alone, as it does not call the base class. The log is held by
// reference and the tag as a bare pointer, so both must outlive the material; the tests declare
// the log first and use string literals.
class CountingMaterial : public Material {
public:
    CountingMaterial(Log& log, const char* tag) : log(log), tag(tag) {}
    void apply() override { log.push_back(std::string(tag) + ".apply"); }
    Log& log;
    const char* tag;
};

class CountingLight : public Light {
public:
    CountingLight(Log& log, const char* tag) : log(log), tag(tag) {}
    void apply(int index) override {
        // The stack enables the OpenGL light before the light fills it in.
        log.push_back(std::string(tag) + ".apply(" + std::to_string(index) + ")" +
                      (glEnabled(GL_LIGHT0 + index) ? " enabled" : " disabled"));
    }
    Log& log;
    const char* tag;
};

// Unlike the other logging classes it passes apply() on to the base, so the mode's state does
// reach OpenGL. unapply() is only logged.
class CountingMode : public Mode {
public:
    CountingMode(Log& log, const char* tag) : log(log), tag(tag) {}
    void apply() override {
        log.push_back(std::string(tag) + ".apply");
        Mode::apply();
    }
    void unapply() override { log.push_back(std::string(tag) + ".unapply"); }
    Log& log;
    const char* tag;
};

class CountingShader : public ShaderStack::Shader {
public:
    CountingShader(Log& log, const char* tag) : log(log), tag(tag) {}
    void apply() override { log.push_back(std::string(tag) + ".apply"); }
    void unapply() override { log.push_back(std::string(tag) + ".unapply"); }
    Log& log;
    const char* tag;
};

using StacksTest = GLTest;

TEST_F(StacksTest, MatrixModeIsSentOnlyOnChange) {
    MatrixStack& matrices = context().getMatrixStack();
    // Zero is no matrix mode of OpenGL, so the first selection always differs from it and is sent.
    EXPECT_EQ(matrices.getMode(), 0u);
    matrices.setMode(GL_PROJECTION);
    EXPECT_EQ(glInteger(GL_MATRIX_MODE), GL_PROJECTION);
    // Changed behind the cache's back: a repeated selection is filtered out, so OpenGL keeps
    // what it was given directly.
    glMatrixMode(GL_TEXTURE);
    matrices.setMode(GL_PROJECTION);
    EXPECT_EQ(glInteger(GL_MATRIX_MODE), GL_TEXTURE);
    // Another mode than the remembered one gets through, which brings the cache and OpenGL back
    // together.
    matrices.setMode(GL_MODELVIEW);
    EXPECT_EQ(glInteger(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(matrices.getMode(), static_cast<GLenum>(GL_MODELVIEW));
}

TEST_F(StacksTest, MaterialIsAppliedOncePerChange) {
    Log log;
    CountingMaterial a(log, "A"), b(log, "B");
    MaterialStack& materials = context().getMaterialStack();
    materials.set(&a);
    materials.set(&a);
    EXPECT_EQ(log, (Log{"A.apply"}));
    materials.set(&b);
    // Only the latest material is remembered, so A counts as a change again after B.
    materials.set(&a);
    EXPECT_EQ(log, (Log{"A.apply", "B.apply", "A.apply"}));
    // After a reset the same material counts as new.
    materials.reset();
    EXPECT_EQ(materials.get(), nullptr);
    materials.set(&a);
    EXPECT_EQ(log, (Log{"A.apply", "B.apply", "A.apply", "A.apply"}));
    EXPECT_EQ(materials.get(), &a);
    // Null empties the stack without applying anything, so the log stays at four entries.
    materials.set(nullptr);
    EXPECT_EQ(materials.get(), nullptr);
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(StacksTest, LightSlotsEnableOnceAndApplyByIndex) {
    Log log;
    CountingLight a(log, "A"), b(log, "B");
    LightStack& lights = context().getLightStack();
    // The checks below read this light to see whether the stack enabled it, so it has to start out
    // off.
    ASSERT_FALSE(glEnabled(GL_LIGHT0));

    lights.set(0, &a);
    EXPECT_TRUE(glEnabled(GL_LIGHT0));
    lights.set(0, &a);
    EXPECT_EQ(log, (Log{"A.apply(0) enabled"}));

    // Replacing the light of a filled slot sends no second enable: switch the light off behind
    // the stack's back and it stays off.
    glDisable(GL_LIGHT0);
    // The new light is still applied, since the slot's content changed. Only the enable is tied to
    // the slot going from empty to filled, hence "disabled" in the log.
    lights.set(0, &b);
    EXPECT_FALSE(glEnabled(GL_LIGHT0));
    EXPECT_EQ(log, (Log{"A.apply(0) enabled", "B.apply(0) disabled"}));
    EXPECT_EQ(lights.get(0), &b);

    lights.set(5, &a);
    EXPECT_TRUE(glEnabled(GL_LIGHT5));
    EXPECT_EQ(log.back(), "A.apply(5) enabled");

    // Emptying a slot disables its light; indices outside the eight are ignored.
    lights.set(5, nullptr);
    EXPECT_FALSE(glEnabled(GL_LIGHT5));
    EXPECT_EQ(lights.get(5), nullptr);
    // Valid slots are 0 to 7. The log still holds its three entries: A in slot 0, B in slot 0 and
    // A in slot 5.
    lights.set(8, &a);
    lights.set(-1, &a);
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(StacksTest, DestroyingABoundLightDisablesItsSlotsOnly) {
    Log log;
    CountingLight keep(log, "keep");
    // On the heap because release() destroys it; the other lights are locals that go at the end of
    // the test, while the context still exists.
    auto* doomed = new CountingLight(log, "doomed");
    LightStack& lights = context().getLightStack();
    lights.set(0, &keep);
    lights.set(2, doomed);
    // The same light sits in two slots, so the clean-up must go through all of them and not stop
    // at the first match.
    lights.set(6, doomed);
    ASSERT_TRUE(glEnabled(GL_LIGHT2));
    // Gives up the last reference. The stack holds none of its own, or the light would live on and
    // its slots stay filled.
    doomed->release();
    EXPECT_FALSE(glEnabled(GL_LIGHT2));
    EXPECT_FALSE(glEnabled(GL_LIGHT6));
    EXPECT_EQ(lights.get(2), nullptr);
    EXPECT_EQ(lights.get(6), nullptr);
    EXPECT_TRUE(glEnabled(GL_LIGHT0));
    EXPECT_EQ(lights.get(0), &keep);
}

TEST_F(StacksTest, ModeReplacementUnappliesTheOutgoingModeFirst) {
    Log log;
    CountingMode a(log, "A"), b(log, "B");
    ModeStack& modes = context().getModeStack();
    modes.set(&a);
    modes.set(&a);
    EXPECT_EQ(log, (Log{"A.apply"}));
    modes.set(&b);
    // The outgoing mode is undone before the new one applies. The other way round, A's unapply
    // could overwrite what B had just set.
    EXPECT_EQ(log, (Log{"A.apply", "A.unapply", "B.apply"}));
    modes.reset();
    EXPECT_EQ(modes.get(), nullptr);
    EXPECT_EQ(log, (Log{"A.apply", "A.unapply", "B.apply", "B.unapply"}));
    // With no mode set there is nothing to undo, so a second reset logs nothing.
    modes.reset();
    EXPECT_EQ(log.size(), 4u);
    // After a reset, the same mode applies again.
    modes.set(&b);
    EXPECT_EQ(log.back(), "B.apply");
    EXPECT_EQ(log.size(), 5u);
}

TEST_F(StacksTest, DestroyingTheCurrentModeEmptiesTheStackWithoutUnapply) {
    Log log;
    CountingMode other(log, "other");
    auto* doomed = new CountingMode(log, "doomed");
    ModeStack& modes = context().getModeStack();
    modes.set(doomed);
    doomed->release();
    EXPECT_EQ(modes.get(), nullptr);
    // If the stack still pointed at the destroyed mode, this call would run unapply() on freed
    // memory. The log shows that only the new mode was called.
    modes.set(&other);
    EXPECT_EQ(log, (Log{"doomed.apply", "other.apply"}));

    // A mode that is not current leaves the stack alone.
    auto* bystander = new CountingMode(log, "bystander");
    bystander->release();
    EXPECT_EQ(modes.get(), &other);
}

TEST_F(StacksTest, DestroyingAMaterialClearsOnlyTheDestroyingThreadsContext) {
    Log log;
    auto* material = new CountingMaterial(log, "M");
    MaterialStack& materials = context().getMaterialStack();
    materials.set(material);

    // Destroyed on a thread without a context: nothing to clean, nothing touched.
    auto* elsewhere = new CountingMaterial(log, "E");
    // Clean-up looks at the record of the thread that destroys the material. This thread has none,
    // so the main thread's stack must stay as it is and no exception may come out.
    std::thread other([elsewhere] { elsewhere->release(); });
    other.join();
    EXPECT_EQ(materials.get(), material);

    // Now on the thread that owns the context, so the stack is found and emptied.
    material->release();
    EXPECT_EQ(materials.get(), nullptr);
}

TEST_F(StacksTest, ShaderResetUnappliesTheCurrentShader) {
    Log log;
    CountingShader s(log, "S");
    ShaderStack& shaders = context().getShaderStack();
    // A reset of an empty stack has no shader to call and must do nothing.
    shaders.reset();
    EXPECT_TRUE(log.empty());
    shaders.set(&s);
    shaders.set(&s);
    shaders.reset();
    EXPECT_EQ(log, (Log{"S.apply", "S.unapply"}));
    EXPECT_EQ(shaders.get(), nullptr);
}

TEST_F(StacksTest, TextureBindFiltersAndFollowsTheTarget) {
    TextureStack& textures = context().getTextureStack();
    // Before the first bind every unit is empty, yet already has a target, the two-dimensional
    // one. Later binds compare their texture's target with it.
    for (int unit = 0; unit < TextureStack::Units; ++unit) {
        EXPECT_EQ(textures.get(unit), nullptr);
        EXPECT_EQ(textures.getTarget(unit), static_cast<GLenum>(GL_TEXTURE_2D));
    }
    Texture2D* a = Texture2D::create(pixelformat::Rgba32, 4, 4, 1);
    Texture2D* b = Texture2D::create(pixelformat::Rgba32, 4, 4, 1);

    // The bind selects unit 0 itself.
    auto activeTexture =
        Extensions::shared<PFNGLACTIVETEXTUREARBPROC>(Extensions::Entry::glActiveTextureARB);
    // Leaves the wrong unit selected on purpose. Without a switch back, the bind would land on
    // unit 1 while the stack noted it for unit 0.
    activeTexture(GL_TEXTURE1_ARB);
    textures.bind(a);
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE0_ARB);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(a->getTextureName()));
    EXPECT_EQ(textures.get(0), a);

    // Binding what is bound already sends nothing.
    glBindTexture(GL_TEXTURE_2D, 0);
    textures.bind(a);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), 0);
    textures.bind(b);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(b->getTextureName()));

    // A texture of another target moves an enabled target over to its own.
    GLuint name1d = 0;
    glGenTextures(1, &name1d);
    glBindTexture(GL_TEXTURE_1D, name1d);
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA8, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Wraps a name the test generated itself; the test also deletes that name further down.
    auto* oneD = new Texture(name1d, GL_TEXTURE_1D);
    // Turned on so that there is an enabled target to hand over. The bind must switch the old one
    // off and the new one on.
    glEnable(GL_TEXTURE_2D);
    textures.bind(oneD);
    EXPECT_FALSE(glEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glEnabled(GL_TEXTURE_1D));
    EXPECT_EQ(textures.getTarget(0), static_cast<GLenum>(GL_TEXTURE_1D));
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_1D), static_cast<GLint>(name1d));
    // ...and a disabled one stays disabled: enabling is the drawing code's business.
    glDisable(GL_TEXTURE_1D);
    textures.bind(a);
    EXPECT_FALSE(glEnabled(GL_TEXTURE_1D));
    EXPECT_FALSE(glEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(textures.getTarget(0), static_cast<GLenum>(GL_TEXTURE_2D));

    // A destroyed texture leaves the stack; the next bind of another goes through.
    textures.bind(oneD);
    oneD->release();
    glDeleteTextures(1, &name1d);
    EXPECT_EQ(textures.get(0), nullptr);
    a->release();
    b->release();
}

TEST_F(StacksTest, CreatingATextureDoesNotLeaveTheBindingCacheStale) {
    TextureStack& textures = context().getTextureStack();
    Texture2D* a = Texture2D::create(pixelformat::Alpha8, 8, 8, 1);
    textures.bind(a);
    // Creation binds the new texture directly.
    Texture2D* b = Texture2D::create(pixelformat::Alpha8, 8, 8, 1);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(b->getTextureName()));
    textures.bind(a);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(a->getTextureName()));
    b->release();
    a->release();
}

TEST_F(StacksTest, ClassPaths) {
    Context& record = context();
    EXPECT_STREQ(record.getMatrixStack().getClassPath().getText(), "Object:MatrixStack");
    EXPECT_STREQ(record.getMaterialStack().getClassPath().getText(), "Object:MaterialStack");
    EXPECT_STREQ(record.getLightStack().getClassPath().getText(), "Object:LightStack");
    EXPECT_STREQ(record.getTextureStack().getClassPath().getText(), "Object:TextureStack");
    EXPECT_STREQ(record.getShaderStack().getClassPath().getText(), "Object:ShaderStack");
    EXPECT_STREQ(record.getModeStack().getClassPath().getText(), "Object:ModeStack");
    EXPECT_STREQ(record.getFrameBuffer().getClassPath().getText(), "Object:FrameBuffer");
    EXPECT_STREQ(record.getExtensions().getClassPath().getText(), "Object:Extensions");
    Log log;
    // The logging classes do not override the class path, so the path ends at the library's own
    // class.
    EXPECT_STREQ(CountingMaterial(log, "m").getClassPath().getText(), "Object:Resource:Material");
    // Naming the base class calls its version directly, without virtual dispatch.
    EXPECT_STREQ(CountingMode(log, "m").Mode::getClassPath().getText(), "Object:Resource:Mode");
    EXPECT_STREQ(CountingLight(log, "l").getClassPath().getText(), "Object:Resource:Light");
    EXPECT_TRUE(CountingMode(log, "m").getName().isEmpty());
    EXPECT_FALSE(CountingMaterial(log, "m").supports(1));
}

} // namespace
