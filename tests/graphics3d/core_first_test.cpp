// A process whose first rendering context record is for a core-profile context: that table
// lacks what the fixed-function callers use without a test, so it must not become the
// process-wide one; the first classic context's table does. A process of its own, as the
// process-wide table is written once.

#include "tests/graphics3d/GLWindow.h"

#include "quorin/graphics3d/Context.h"
#include "quorin/graphics3d/Extensions.h"
#include "quorin/graphics3d/Graphics3dException.h"

namespace quorin::tests {
namespace {

using graphics3d::Extensions;

TEST(CoreContextFirst, ItsTableIsNotPublishedAndTheFirstClassicOneIs) {
    if (!platform::display().isAvailable()) {
        GTEST_SKIP() << "no display";
    }
    GLWindow gl;
    ASSERT_TRUE(gl.isReady());
    platform::Rendering& rendering = platform::rendering();
    platform::ContextRequest request;
    request.major = 3;
    request.minor = 3;
    request.profile = platform::ContextRequest::Profile::Core;
    platform::NativeGLContext* core = rendering.createContext(gl.window, request);
    ASSERT_NE(core, nullptr);
    ASSERT_TRUE(rendering.makeCurrent(gl.window, core));

    graphics3d::Context* coreRecord = graphics3d::Context::lookup();
    EXPECT_FALSE(coreRecord->hasFixedFunction());
    EXPECT_FALSE(Extensions::isPublished());
    EXPECT_THROW(coreRecord->getTextureStack(), graphics3d::Graphics3dException);

    ASSERT_NE(gl.addContext(), nullptr);
    graphics3d::Context* classic = graphics3d::Context::lookup();
    EXPECT_NE(classic, coreRecord);
    EXPECT_TRUE(classic->hasFixedFunction());
    EXPECT_TRUE(Extensions::isPublished());
    EXPECT_NE(Extensions::shared(Extensions::Entry::glActiveTextureARB), nullptr);
    EXPECT_NE(Extensions::shared(Extensions::Entry::glLoadTransposeMatrixfARB), nullptr);

    rendering.makeCurrent(nullptr, nullptr);
    rendering.deleteContext(core);
    graphics3d::Context::forget(core);
}

} // namespace
} // namespace quorin::tests
