/*
 * Checks the table of OpenGL and WGL extension functions, first as a fixed list and then as filled
 * in by a real context. The list part needs no context: it ties each enum value to its position,
 * function name and extension name. The context part compares the entries found with the
 * extensions the driver advertises, calls two of them and reads the effect back. The last test
 * covers the process-wide copy, which is published when a context's record is made and is not
 * replaced by a second context.
 */
#include "GLWindow.h"

#include "quorin/graphics3d/Context.h"
#include "quorin/graphics3d/Extensions.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#if defined(_WIN32)
// WGL's own calls: OpenGL's headers, as the framework includes them, bring no windows.h.
#include "tests/support/WindowsHeaders.h"
#endif

#include <cstring>
#include <set>
#include <sstream>
#include <string>

namespace {

using quorin::graphics3d::Context;
using quorin::graphics3d::Extensions;
using quorin::tests::glInteger;
using quorin::tests::GLTest;
using Entry = Extensions::Entry;

TEST(ExtensionsTableTest, HoldsEveryNameInTableOrder) {
    // Stops the test at once if the list has changed length, since the positions below would then
    // mislead.
    ASSERT_EQ(Extensions::Count, 292);
    struct Position {
        int position;
        Entry entry;
        const char* name;
        const char* extension;
    };
    // The first and last entry of groups, where an off-by-one in the list would show.
    const Position positions[] = {
        {0, Entry::glActiveTextureARB, "glActiveTextureARB", "GL_ARB_multitexture"},
        {33, Entry::glMultiTexCoord4svARB, "glMultiTexCoord4svARB", "GL_ARB_multitexture"},
        {34, Entry::glGenQueriesARB, "glGenQueriesARB", "GL_ARB_occlusion_query"},
        {80, Entry::glGetShaderSourceARB, "glGetShaderSourceARB", "GL_ARB_shader_objects"},
        {88, Entry::glLoadTransposeMatrixfARB, "glLoadTransposeMatrixfARB",
         "GL_ARB_transpose_matrix"},
        {174, Entry::glIsProgramARB, "glIsProgramARB", "GL_ARB_vertex_program"},
        {215, Entry::glVertexAttribArrayObjectATI, "glVertexAttribArrayObjectATI",
         "GL_ATI_vertex_attrib_array_object"},
        {252, Entry::glNormalStream3dvATI, "glNormalStream3dvATI", "GL_ATI_vertex_streams"},
        {253, Entry::glBlendColorEXT, "glBlendColorEXT", "GL_EXT_blend_color"},
        {255, Entry::glBlendEquationEXT, "glBlendEquationEXT", "GL_EXT_blend_minmax"},
        {263, Entry::glTexImage3DEXT, "glTexImage3DEXT", "GL_EXT_texture3D"},
        {283, Entry::glGetFinalCombinerInputParameterivNV, "glGetFinalCombinerInputParameterivNV",
         "GL_NV_register_combiners"},
        {284, Entry::wglCreatePbufferARB, "wglCreatePbufferARB", "WGL_ARB_pbuffer"},
        {291, Entry::wglSetPbufferAttribARB, "wglSetPbufferAttribARB", "WGL_ARB_render_texture"},
    };
    // Goes from enum to number, from number to name and from enum to name and extension, so lists
    // that have slipped against each other disagree somewhere.
    for (const Position& p : positions) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(static_cast<int>(p.entry), p.position);
        EXPECT_STREQ(Extensions::nameAt(p.position), p.name);
        EXPECT_STREQ(Extensions::nameOf(p.entry), p.name);
        EXPECT_STREQ(Extensions::extensionOf(p.entry), p.extension);
    }
    // Valid positions run from 0 to 291. The nearest one on either side must give null and not
    // read past the list.
    EXPECT_EQ(Extensions::nameAt(Extensions::Count), nullptr);
    EXPECT_EQ(Extensions::nameAt(-1), nullptr);

    // A set drops repeats: if two positions shared a name, its size would be 291.
    std::set<std::string> names;
    for (int i = 0; i < Extensions::Count; ++i) {
        names.insert(Extensions::nameAt(i));
    }
    EXPECT_EQ(names.size(), 292u) << "every name appears once";
}

// The words of the driver's extension string.
std::set<std::string> advertised(const char* text) {
    std::set<std::string> words;
    // Splitting at spaces gives whole names to compare. A plain substring search would find
    // GL_EXT_texture inside GL_EXT_texture3D. A null text gives an empty set.
    std::istringstream in(text != nullptr ? text : "");
    for (std::string word; in >> word;) {
        words.insert(word);
    }
    return words;
}

using ExtensionsTest = GLTest;

TEST_F(ExtensionsTest, AnEntryIsPresentOnlyWhenItsExtensionIsAdvertised) {
    const Extensions& extensions = context().getExtensions();
    ASSERT_NE(extensions.getExtensions(), nullptr);
    // Compares the two pointers, not the characters, so a copy with the same text would fail.
    EXPECT_EQ(extensions.getExtensions(), reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)))
        << "the driver's text is kept as returned";
    std::set<std::string> words = advertised(extensions.getExtensions());
#if defined(_WIN32)
    // WGL's own extensions are advertised by WGL.
    using WglExtensions = const char*(WINAPI*)(HDC);
    auto wglExtensions = reinterpret_cast<WglExtensions>(
        reinterpret_cast<void*>(wglGetProcAddress("wglGetExtensionsStringARB")));
    // Null when WGL does not offer the call; words then holds the OpenGL names alone.
    if (wglExtensions != nullptr) {
        for (const std::string& word : advertised(wglExtensions(wglGetCurrentDC()))) {
            words.insert(word);
        }
    }
#endif
    // Counted because the loop checks only entries that are there, and a table of nulls would pass
    // it.
    int present = 0;
    for (int i = 0; i < Extensions::Count; ++i) {
        const Entry entry = static_cast<Entry>(i);
        SCOPED_TRACE(Extensions::nameOf(entry));
        if (extensions.get(entry) != nullptr) {
            ++present;
            // Only one direction is required here: a function that is there must belong to an
            // advertised extension. An advertised extension whose function is null passes this
            // loop.
            EXPECT_TRUE(words.count(Extensions::extensionOf(entry)) == 1);
        }
#if !defined(_WIN32)
        if (std::strncmp(Extensions::nameOf(entry), "wgl", 3) == 0) {
            EXPECT_EQ(extensions.get(entry), nullptr) << "no WGL on GLX";
        }
#endif
    }
    EXPECT_GT(present, 0);
    // What the framework calls must be there on any driver it accepts, and callable.
    auto activeTexture = extensions.get<PFNGLACTIVETEXTUREARBPROC>(Entry::glActiveTextureARB);
    ASSERT_NE(activeTexture, nullptr);
    // Reading the unit back shows that the pointer leads to the right function, not merely that it
    // is set. Unit 0 is selected again afterwards for the calls that follow.
    activeTexture(GL_TEXTURE1_ARB);
    EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE1_ARB);
    activeTexture(GL_TEXTURE0_ARB);

    auto loadTranspose =
        extensions.get<PFNGLLOADTRANSPOSEMATRIXFARBPROC>(Entry::glLoadTransposeMatrixfARB);
    ASSERT_NE(loadTranspose, nullptr);
    glMatrixMode(GL_MODELVIEW);
    // A translation by 5, 6, 7 written row by row, so the three values stand at indices 3, 7 and
    // 11. OpenGL returns matrices column by column, which puts them at 12, 13 and 14. Loaded
    // without transposing, they would come back at 3, 7 and 11.
    const GLfloat rowMajor[16] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};
    loadTranspose(rowMajor);
    GLfloat columnMajor[16] = {};
    glGetFloatv(GL_MODELVIEW_MATRIX, columnMajor);
    EXPECT_EQ(columnMajor[12], 5.0f);
    EXPECT_EQ(columnMajor[13], 6.0f);
    EXPECT_EQ(columnMajor[14], 7.0f);

    // Not every driver has this extension, so its entry is required only where the name is
    // advertised.
    if (words.count("GL_EXT_blend_minmax") == 1) {
        EXPECT_NE(extensions.get(Entry::glBlendEquationEXT), nullptr);
    }
}

TEST_F(ExtensionsTest, TheFirstTableIsTheProcessWideOne) {
    // Must come before the check below: making the record is what builds and publishes the table.
    Context& first = context();
    ASSERT_TRUE(Extensions::isPublished());
    for (int i = 0; i < Extensions::Count; ++i) {
        const Entry entry = static_cast<Entry>(i);
        // Null entries count too: a function the first context lacks must be missing from the
        // shared table as well.
        ASSERT_EQ(Extensions::shared(entry), first.getExtensions().get(entry))
            << Extensions::nameOf(entry);
    }

    // A second context builds its own table; the process-wide one stays the first's.
    ASSERT_NE(gl->addContext(), nullptr);
    // addContext() only makes the context current. The second table is built here, when the record
    // is made.
    Context* second = Context::lookup();
    ASSERT_NE(second, &first);
    EXPECT_NE(&second->getExtensions(), &first.getExtensions());
    EXPECT_NE(second->getExtensions().get(Entry::glActiveTextureARB), nullptr);
    for (int i = 0; i < Extensions::Count; ++i) {
        const Entry entry = static_cast<Entry>(i);
        ASSERT_EQ(Extensions::shared(entry), first.getExtensions().get(entry))
            << Extensions::nameOf(entry);
    }
}

} // namespace
