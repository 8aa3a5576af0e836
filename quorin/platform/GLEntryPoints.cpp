/*
 * Tells which OpenGL, GLX or WGL extension a function name belongs to, using a constant table and
 * plain string matching. The table lookup goes through the same whole-word search that serves
 * extension strings, since a row's functions are also one space-separated list. The suffix test is
 * independent of the table and recognises extension functions the table does not list:
 * "glPointParameterfEXT" has no row, yet its ending marks it, while "glBegin" gets a negative
 * answer from both. Nothing here calls the graphics library or keeps changing state, so no context
 * is needed and calls may come in any order and from any thread.
 */
#include "quorin/platform/GLEntryPoints.h"

#include <cstring>

namespace quorin::platform {
namespace {

// One row of the table. Both pointers refer to string literals, so an extension name taken from a
// row stays valid for the whole run and is not to be freed.
struct ExtensionFunctions {
    const char* extension;
    const char* functions;
};

// The pieces of a row are joined by the compiler into one string, so each piece except the last
// has to end in a space; without it the last name of one line and the first of the next would fuse
// into a single word and neither would be found. A name belongs in one row only, because the
// lookup stops at the first row that holds it.
const ExtensionFunctions knownFunctions[] = {
    {"GL_ARB_multitexture",
     "glActiveTextureARB glClientActiveTextureARB glMultiTexCoord1dARB glMultiTexCoord1dvARB "
     "glMultiTexCoord1fARB glMultiTexCoord1fvARB glMultiTexCoord1iARB glMultiTexCoord1ivARB "
     "glMultiTexCoord1sARB glMultiTexCoord1svARB glMultiTexCoord2dARB glMultiTexCoord2dvARB "
     "glMultiTexCoord2fARB glMultiTexCoord2fvARB glMultiTexCoord2iARB glMultiTexCoord2ivARB "
     "glMultiTexCoord2sARB glMultiTexCoord2svARB glMultiTexCoord3dARB glMultiTexCoord3dvARB "
     "glMultiTexCoord3fARB glMultiTexCoord3fvARB glMultiTexCoord3iARB glMultiTexCoord3ivARB "
     "glMultiTexCoord3sARB glMultiTexCoord3svARB glMultiTexCoord4dARB glMultiTexCoord4dvARB "
     "glMultiTexCoord4fARB glMultiTexCoord4fvARB glMultiTexCoord4iARB glMultiTexCoord4ivARB "
     "glMultiTexCoord4sARB glMultiTexCoord4svARB"},
    {"GL_ARB_occlusion_query",
     "glGenQueriesARB glDeleteQueriesARB glIsQueryARB glBeginQueryARB glEndQueryARB "
     "glGetQueryivARB glGetQueryObjectivARB glGetQueryObjectuivARB"},
    {"GL_ARB_shader_objects",
     "glDeleteObjectARB glGetHandleARB glDetachObjectARB glCreateShaderObjectARB "
     "glShaderSourceARB glCompileShaderARB glCreateProgramObjectARB glAttachObjectARB "
     "glLinkProgramARB glUseProgramObjectARB glValidateProgramARB glUniform1fARB "
     "glUniform2fARB glUniform3fARB glUniform4fARB glUniform1iARB glUniform2iARB "
     "glUniform3iARB glUniform4iARB glUniform1fvARB glUniform2fvARB glUniform3fvARB "
     "glUniform4fvARB glUniform1ivARB glUniform2ivARB glUniform3ivARB glUniform4ivARB "
     "glUniformMatrix2fvARB glUniformMatrix3fvARB glUniformMatrix4fvARB "
     "glGetObjectParameterfvARB glGetObjectParameterivARB glGetInfoLogARB "
     "glGetAttachedObjectsARB glGetUniformLocationARB glGetActiveUniformARB "
     "glGetUniformfvARB glGetUniformivARB glGetShaderSourceARB"},
    {"GL_ARB_texture_compression",
     "glCompressedTexImage1DARB glCompressedTexImage2DARB glCompressedTexImage3DARB "
     "glCompressedTexSubImage1DARB glCompressedTexSubImage2DARB glCompressedTexSubImage3DARB "
     "glGetCompressedTexImageARB"},
    {"GL_ARB_transpose_matrix",
     "glLoadTransposeMatrixfARB glLoadTransposeMatrixdARB glMultTransposeMatrixfARB "
     "glMultTransposeMatrixdARB"},
    {"GL_ARB_vertex_blend",
     "glWeightbvARB glWeightsvARB glWeightivARB glWeightfvARB glWeightdvARB glWeightubvARB "
     "glWeightusvARB glWeightuivARB glWeightPointerARB glVertexBlendARB"},
    {"GL_ARB_vertex_buffer_object",
     "glBindBufferARB glDeleteBuffersARB glGenBuffersARB glIsBufferARB glBufferDataARB "
     "glBufferSubDataARB glGetBufferSubDataARB glMapBufferARB glUnmapBufferARB "
     "glGetBufferParameterivARB glGetBufferPointervARB"},
    {"GL_ARB_vertex_program",
     "glVertexAttrib1sARB glVertexAttrib1fARB glVertexAttrib1dARB glVertexAttrib2sARB "
     "glVertexAttrib2fARB glVertexAttrib2dARB glVertexAttrib3sARB glVertexAttrib3fARB "
     "glVertexAttrib3dARB glVertexAttrib4sARB glVertexAttrib4fARB glVertexAttrib4dARB "
     "glVertexAttrib4NubARB glVertexAttrib1svARB glVertexAttrib1fvARB glVertexAttrib1dvARB "
     "glVertexAttrib2svARB glVertexAttrib2fvARB glVertexAttrib2dvARB glVertexAttrib3svARB "
     "glVertexAttrib3fvARB glVertexAttrib3dvARB glVertexAttrib4bvARB glVertexAttrib4svARB "
     "glVertexAttrib4ivARB glVertexAttrib4ubvARB glVertexAttrib4usvARB glVertexAttrib4uivARB "
     "glVertexAttrib4fvARB glVertexAttrib4dvARB glVertexAttrib4NbvARB glVertexAttrib4NsvARB "
     "glVertexAttrib4NivARB glVertexAttrib4NubvARB glVertexAttrib4NusvARB "
     "glVertexAttrib4NuivARB glVertexAttribPointerARB glEnableVertexAttribArrayARB "
     "glDisableVertexAttribArrayARB glProgramStringARB glBindProgramARB glDeleteProgramsARB "
     "glGenProgramsARB glProgramEnvParameter4dARB glProgramEnvParameter4dvARB "
     "glProgramEnvParameter4fARB glProgramEnvParameter4fvARB glProgramLocalParameter4dARB "
     "glProgramLocalParameter4dvARB glProgramLocalParameter4fARB "
     "glProgramLocalParameter4fvARB glGetProgramEnvParameterdvARB "
     "glGetProgramEnvParameterfvARB glGetProgramLocalParameterdvARB "
     "glGetProgramLocalParameterfvARB glGetProgramivARB glGetProgramStringARB "
     "glGetVertexAttribdvARB glGetVertexAttribfvARB glGetVertexAttribivARB "
     "glGetVertexAttribPointervARB glIsProgramARB"},
    {"GL_ARB_vertex_shader", "glBindAttribLocationARB glGetActiveAttribARB glGetAttribLocationARB"},
    {"GL_ATI_element_array",
     "glElementPointerATI glDrawElementArrayATI glDrawRangeElementArrayATI"},
    {"GL_ATI_envmap_bumpmap",
     "glTexBumpParameterivATI glTexBumpParameterfvATI glGetTexBumpParameterivATI "
     "glGetTexBumpParameterfvATI"},
    {"GL_ATI_fragment_shader",
     "glGenFragmentShadersATI glBindFragmentShaderATI glDeleteFragmentShaderATI "
     "glBeginFragmentShaderATI glEndFragmentShaderATI glPassTexCoordATI glSampleMapATI "
     "glColorFragmentOp1ATI glColorFragmentOp2ATI glColorFragmentOp3ATI "
     "glAlphaFragmentOp1ATI glAlphaFragmentOp2ATI glAlphaFragmentOp3ATI "
     "glSetFragmentShaderConstantATI"},
    {"GL_ATI_map_object_buffer", "glMapObjectBufferATI glUnmapObjectBufferATI"},
    {"GL_ATI_pn_triangles", "glPNTrianglesiATI glPNTrianglesfATI"},
    {"GL_ATI_vertex_array_object",
     "glNewObjectBufferATI glIsObjectBufferATI glUpdateObjectBufferATI "
     "glGetObjectBufferfvATI glGetObjectBufferivATI glFreeObjectBufferATI glArrayObjectATI "
     "glGetArrayObjectfvATI glGetArrayObjectivATI glVariantArrayObjectATI "
     "glGetVariantArrayObjectfvATI glGetVariantArrayObjectivATI"},
    {"GL_ATI_vertex_attrib_array_object", "glVertexAttribArrayObjectATI"},
    {"GL_ATI_vertex_streams",
     "glClientActiveVertexStreamATI glVertexBlendEnviATI glVertexBlendEnvfATI "
     "glVertexStream2sATI glVertexStream2svATI glVertexStream2iATI glVertexStream2ivATI "
     "glVertexStream2fATI glVertexStream2fvATI glVertexStream2dATI glVertexStream2dvATI "
     "glVertexStream3sATI glVertexStream3svATI glVertexStream3iATI glVertexStream3ivATI "
     "glVertexStream3fATI glVertexStream3fvATI glVertexStream3dATI glVertexStream3dvATI "
     "glVertexStream4sATI glVertexStream4svATI glVertexStream4iATI glVertexStream4ivATI "
     "glVertexStream4fATI glVertexStream4fvATI glVertexStream4dATI glVertexStream4dvATI "
     "glNormalStream3bATI glNormalStream3bvATI glNormalStream3sATI glNormalStream3svATI "
     "glNormalStream3iATI glNormalStream3ivATI glNormalStream3fATI glNormalStream3fvATI "
     "glNormalStream3dATI glNormalStream3dvATI"},
    {"GL_EXT_blend_color", "glBlendColorEXT"},
    {"GL_EXT_blend_func_separate", "glBlendFuncSeparateEXT"},
    {"GL_EXT_blend_minmax", "glBlendEquationEXT"},
    {"GL_EXT_draw_range_elements", "glDrawRangeElementsEXT"},
    {"GL_EXT_fog_coord",
     "glFogCoordfEXT glFogCoorddEXT glFogCoordfvEXT glFogCoorddvEXT glFogCoordPointerEXT"},
    {"GL_EXT_polygon_offset", "glPolygonOffsetEXT"},
    {"GL_EXT_texture3D", "glTexImage3DEXT"},
    {"GL_NV_occlusion_query",
     "glGenOcclusionQueriesNV glDeleteOcclusionQueriesNV glIsOcclusionQueryNV "
     "glBeginOcclusionQueryNV glEndOcclusionQueryNV glGetOcclusionQueryivNV "
     "glGetOcclusionQueryuivNV"},
    {"GL_NV_register_combiners",
     "glCombinerParameterfvNV glCombinerParameterfNV glCombinerParameterivNV "
     "glCombinerParameteriNV glCombinerInputNV glCombinerOutputNV glFinalCombinerInputNV "
     "glGetCombinerInputParameterfvNV glGetCombinerInputParameterivNV "
     "glGetCombinerOutputParameterfvNV glGetCombinerOutputParameterivNV "
     "glGetFinalCombinerInputParameterfvNV glGetFinalCombinerInputParameterivNV"},
    {"GLX_MESA_swap_control", "glXSwapIntervalMESA glXGetSwapIntervalMESA"},
    {"GLX_EXT_swap_control", "glXSwapIntervalEXT"},
    {"WGL_ARB_pbuffer",
     "wglCreatePbufferARB wglGetPbufferDCARB wglReleasePbufferDCARB wglDestroyPbufferARB "
     "wglQueryPbufferARB"},
    {"WGL_ARB_render_texture", "wglBindTexImageARB wglReleaseTexImageARB wglSetPbufferAttribARB"},
    {"WGL_EXT_swap_control", "wglSwapIntervalEXT wglGetSwapIntervalEXT"},
};

} // namespace

// Finds a whole word by searching for the text and then checking both of its neighbours. With the
// list "GL_EXT_texture3D GL_EXT_texture" and the word "GL_EXT_texture" (14 characters), the hit at
// 0 is refused because position 14 holds '3'; the hit at 17 follows a space and ends at 31, the
// size of the list, so the answer is true. Letter case counts, and an empty list holds no name.
bool hasWord(const std::string& list, const char* word) {
    std::size_t length = std::strlen(word);
    // A refused hit does not settle the matter, since the whole word may still come later; the
    // search resumes one character on, so that no occurrence is skipped.
    for (std::size_t at = list.find(word); at != std::string::npos; at = list.find(word, at + 1)) {
        // Testing for 0 first keeps the index from wrapping below the start. This check refuses
        // "glSwapIntervalEXT" inside "wglSwapIntervalEXT", where the hit at 1 follows a 'w'.
        bool startsWord = at == 0 || list[at - 1] == ' ';
        bool endsWord = at + length == list.size() || list[at + length] == ' ';
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

// Scans the rows in order and answers the extension of the first one that holds the name as a
// whole word. "glBlendColorEXT" gives "GL_EXT_blend_color"; "glBindBuffer" gives null, because the
// table has it only as the beginning of "glBindBufferARB". The name must not be null.
const char* extensionOf(const char* name) {
    for (const ExtensionFunctions& entry : knownFunctions) {
        // The row's text is turned into a temporary std::string for each row tried, so a lookup
        // costs a copy per row; keep the result rather than asking again in a drawing loop.
        if (hasWord(entry.functions, name)) {
            return entry.extension;
        }
    }
    return nullptr;
}

// Compares the end of the name with each suffix, in upper case as written. For "glTexImage3DEXT",
// 15 characters long, the comparison with "EXT" starts at position 12 and matches. The order of
// the suffixes does not matter, as only a yes or no comes out.
bool hasVendorSuffix(const char* name) {
    static const char* const suffixes[] = {"ARB",  "EXT",   "NV",    "ATI", "SGI", "SGIS", "SGIX",
                                           "MESA", "APPLE", "INTEL", "AMD", "IBM", "OES",  "KHR",
                                           "SUN",  "3DFX",  "HP",    "PGI", "S3",  "OML",  "WIN"};
    std::size_t length = std::strlen(name);
    for (const char* suffix : suffixes) {
        std::size_t size = std::strlen(suffix);
        // The length test must come first: the lengths are unsigned, so subtracting a longer
        // suffix from a short name would wrap and point outside it. Being strict, it also refuses
        // a name that is nothing but a suffix.
        if (length > size && std::strcmp(name + length - size, suffix) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace quorin::platform
