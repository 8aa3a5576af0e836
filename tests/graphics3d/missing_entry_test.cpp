// Runs with the driver told to drop GL_ARB_transpose_matrix (MESA_EXTENSION_OVERRIDE, set by
// the test registration), before any context of the process exists. Mesa 22 then also stops
// advertising its other always-present extensions, GL_ARB_multitexture among them.
#include "GLWindow.h"

#include "quorin/graphics3d/Context.h"
#include "quorin/graphics3d/Extensions.h"
#include "quorin/graphics3d/Graphics3dException.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using quorin::graphics3d::Context;
using quorin::graphics3d::Extensions;
using quorin::graphics3d::Graphics3dException;
using quorin::tests::GLTest;

using MissingEntryTest = GLTest;

TEST_F(MissingEntryTest, ContextCreationNamesTheMissingEntry) {
    const char* override = std::getenv("MESA_EXTENSION_OVERRIDE");
    if (override == nullptr || std::strstr(override, "-GL_ARB_transpose_matrix") == nullptr) {
        GTEST_SKIP() << "needs MESA_EXTENSION_OVERRIDE=-GL_ARB_transpose_matrix";
    }
    const std::string advertised = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    ASSERT_EQ(advertised.find("GL_ARB_transpose_matrix"), std::string::npos)
        << "the driver ignored the override";

    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        try {
            Context::lookup();
            FAIL() << "a context without glLoadTransposeMatrixfARB was accepted";
        } catch (const Graphics3dException& error) {
            const std::string message = error.getMessage().getText();
            EXPECT_NE(message.find("glLoadTransposeMatrixfARB"), std::string::npos) << message;
            EXPECT_NE(message.find("GL_ARB_transpose_matrix"), std::string::npos) << message;
            EXPECT_STREQ(error.getName().getText(), "Graphics3dException");
            if (advertised.find("GL_ARB_multitexture") == std::string::npos) {
                EXPECT_NE(message.find("glActiveTextureARB"), std::string::npos) << message;
            }
        }
        // Nothing was kept: no thread record, no published table.
        EXPECT_EQ(Context::currentOrNull(), nullptr);
        EXPECT_FALSE(Extensions::isPublished());
        EXPECT_EQ(Extensions::shared(Extensions::Entry::glActiveTextureARB), nullptr);
    }
}

} // namespace
