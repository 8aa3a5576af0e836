#pragma once

// The extension entry points that every rendering context looks up, in table order, each with
// the extension that defines it. The order is part of the table's layout: positions count from 0
// and never change. The WGL entries have no counterpart on GLX and stay null there.
//
// QUORIN_GRAPHICS3D_EXTENSION_ENTRIES(X) calls X("extension", name) once per entry.

#define QUORIN_GRAPHICS3D_EXTENSION_ENTRIES(X)                                                     \
    /* GL_ARB_multitexture: positions 0 to 33 */                                                   \
    X("GL_ARB_multitexture", glActiveTextureARB)                                                   \
    X("GL_ARB_multitexture", glClientActiveTextureARB)                                             \
    X("GL_ARB_multitexture", glMultiTexCoord1dARB)                                                 \
    X("GL_ARB_multitexture", glMultiTexCoord1dvARB)                                                \
    X("GL_ARB_multitexture", glMultiTexCoord1fARB)                                                 \
    X("GL_ARB_multitexture", glMultiTexCoord1fvARB)                                                \
    X("GL_ARB_multitexture", glMultiTexCoord1iARB)                                                 \
    X("GL_ARB_multitexture", glMultiTexCoord1ivARB)                                                \
    X("GL_ARB_multitexture", glMultiTexCoord1sARB)                                                 \
    X("GL_ARB_multitexture", glMultiTexCoord1svARB)                                                \
    X("GL_ARB_multitexture", glMultiTexCoord2dARB)                                                 \
    X("GL_ARB_multitexture", glMultiTexCoord2dvARB)                                                \
    X("GL_ARB_multitexture", glMultiTexCoord2fARB)                                                 \
    X("GL_ARB_multitexture", glMultiTexCoord2fvARB)                                                \
    X("GL_ARB_multitexture", glMultiTexCoord2iARB)                                                 \
    X("GL_ARB_multitexture", glMultiTexCoord2ivARB)                                                \
    X("GL_ARB_multitexture", glMultiTexCoord2sARB)                                                 \
    X("GL_ARB_multitexture", glMultiTexCoord2svARB)                                                \
    X("GL_ARB_multitexture", glMultiTexCoord3dARB)                                                 \
    X("GL_ARB_multitexture", glMultiTexCoord3dvARB)                                                \
    X("GL_ARB_multitexture", glMultiTexCoord3fARB)                                                 \
    X("GL_ARB_multitexture", glMultiTexCoord3fvARB)                                                \
    X("GL_ARB_multitexture", glMultiTexCoord3iARB)                                                 \
    X("GL_ARB_multitexture", glMultiTexCoord3ivARB)                                                \
    X("GL_ARB_multitexture", glMultiTexCoord3sARB)                                                 \
    X("GL_ARB_multitexture", glMultiTexCoord3svARB)                                                \
    X("GL_ARB_multitexture", glMultiTexCoord4dARB)                                                 \
    X("GL_ARB_multitexture", glMultiTexCoord4dvARB)                                                \
    X("GL_ARB_multitexture", glMultiTexCoord4fARB)                                                 \
    X("GL_ARB_multitexture", glMultiTexCoord4fvARB)                                                \
    X("GL_ARB_multitexture", glMultiTexCoord4iARB)                                                 \
    X("GL_ARB_multitexture", glMultiTexCoord4ivARB)                                                \
    X("GL_ARB_multitexture", glMultiTexCoord4sARB)                                                 \
    X("GL_ARB_multitexture", glMultiTexCoord4svARB)                                                \
    /* GL_ARB_occlusion_query: positions 34 to 41 */                                               \
    X("GL_ARB_occlusion_query", glGenQueriesARB)                                                   \
    X("GL_ARB_occlusion_query", glDeleteQueriesARB)                                                \
    X("GL_ARB_occlusion_query", glIsQueryARB)                                                      \
    X("GL_ARB_occlusion_query", glBeginQueryARB)                                                   \
    X("GL_ARB_occlusion_query", glEndQueryARB)                                                     \
    X("GL_ARB_occlusion_query", glGetQueryivARB)                                                   \
    X("GL_ARB_occlusion_query", glGetQueryObjectivARB)                                             \
    X("GL_ARB_occlusion_query", glGetQueryObjectuivARB)                                            \
    /* GL_ARB_shader_objects: positions 42 to 80 */                                                \
    X("GL_ARB_shader_objects", glDeleteObjectARB)                                                  \
    X("GL_ARB_shader_objects", glGetHandleARB)                                                     \
    X("GL_ARB_shader_objects", glDetachObjectARB)                                                  \
    X("GL_ARB_shader_objects", glCreateShaderObjectARB)                                            \
    X("GL_ARB_shader_objects", glShaderSourceARB)                                                  \
    X("GL_ARB_shader_objects", glCompileShaderARB)                                                 \
    X("GL_ARB_shader_objects", glCreateProgramObjectARB)                                           \
    X("GL_ARB_shader_objects", glAttachObjectARB)                                                  \
    X("GL_ARB_shader_objects", glLinkProgramARB)                                                   \
    X("GL_ARB_shader_objects", glUseProgramObjectARB)                                              \
    X("GL_ARB_shader_objects", glValidateProgramARB)                                               \
    X("GL_ARB_shader_objects", glUniform1fARB)                                                     \
    X("GL_ARB_shader_objects", glUniform2fARB)                                                     \
    X("GL_ARB_shader_objects", glUniform3fARB)                                                     \
    X("GL_ARB_shader_objects", glUniform4fARB)                                                     \
    X("GL_ARB_shader_objects", glUniform1iARB)                                                     \
    X("GL_ARB_shader_objects", glUniform2iARB)                                                     \
    X("GL_ARB_shader_objects", glUniform3iARB)                                                     \
    X("GL_ARB_shader_objects", glUniform4iARB)                                                     \
    X("GL_ARB_shader_objects", glUniform1fvARB)                                                    \
    X("GL_ARB_shader_objects", glUniform2fvARB)                                                    \
    X("GL_ARB_shader_objects", glUniform3fvARB)                                                    \
    X("GL_ARB_shader_objects", glUniform4fvARB)                                                    \
    X("GL_ARB_shader_objects", glUniform1ivARB)                                                    \
    X("GL_ARB_shader_objects", glUniform2ivARB)                                                    \
    X("GL_ARB_shader_objects", glUniform3ivARB)                                                    \
    X("GL_ARB_shader_objects", glUniform4ivARB)                                                    \
    X("GL_ARB_shader_objects", glUniformMatrix2fvARB)                                              \
    X("GL_ARB_shader_objects", glUniformMatrix3fvARB)                                              \
    X("GL_ARB_shader_objects", glUniformMatrix4fvARB)                                              \
    X("GL_ARB_shader_objects", glGetObjectParameterfvARB)                                          \
    X("GL_ARB_shader_objects", glGetObjectParameterivARB)                                          \
    X("GL_ARB_shader_objects", glGetInfoLogARB)                                                    \
    X("GL_ARB_shader_objects", glGetAttachedObjectsARB)                                            \
    X("GL_ARB_shader_objects", glGetUniformLocationARB)                                            \
    X("GL_ARB_shader_objects", glGetActiveUniformARB)                                              \
    X("GL_ARB_shader_objects", glGetUniformfvARB)                                                  \
    X("GL_ARB_shader_objects", glGetUniformivARB)                                                  \
    X("GL_ARB_shader_objects", glGetShaderSourceARB)                                               \
    /* GL_ARB_texture_compression: positions 81 to 87 */                                           \
    X("GL_ARB_texture_compression", glCompressedTexImage1DARB)                                     \
    X("GL_ARB_texture_compression", glCompressedTexImage2DARB)                                     \
    X("GL_ARB_texture_compression", glCompressedTexImage3DARB)                                     \
    X("GL_ARB_texture_compression", glCompressedTexSubImage1DARB)                                  \
    X("GL_ARB_texture_compression", glCompressedTexSubImage2DARB)                                  \
    X("GL_ARB_texture_compression", glCompressedTexSubImage3DARB)                                  \
    X("GL_ARB_texture_compression", glGetCompressedTexImageARB)                                    \
    /* GL_ARB_transpose_matrix: positions 88 to 91 */                                              \
    X("GL_ARB_transpose_matrix", glLoadTransposeMatrixfARB)                                        \
    X("GL_ARB_transpose_matrix", glLoadTransposeMatrixdARB)                                        \
    X("GL_ARB_transpose_matrix", glMultTransposeMatrixfARB)                                        \
    X("GL_ARB_transpose_matrix", glMultTransposeMatrixdARB)                                        \
    /* GL_ARB_vertex_blend: positions 92 to 101 */                                                 \
    X("GL_ARB_vertex_blend", glWeightbvARB)                                                        \
    X("GL_ARB_vertex_blend", glWeightsvARB)                                                        \
    X("GL_ARB_vertex_blend", glWeightivARB)                                                        \
    X("GL_ARB_vertex_blend", glWeightfvARB)                                                        \
    X("GL_ARB_vertex_blend", glWeightdvARB)                                                        \
    X("GL_ARB_vertex_blend", glWeightubvARB)                                                       \
    X("GL_ARB_vertex_blend", glWeightusvARB)                                                       \
    X("GL_ARB_vertex_blend", glWeightuivARB)                                                       \
    X("GL_ARB_vertex_blend", glWeightPointerARB)                                                   \
    X("GL_ARB_vertex_blend", glVertexBlendARB)                                                     \
    /* GL_ARB_vertex_buffer_object: positions 102 to 112 */                                        \
    X("GL_ARB_vertex_buffer_object", glBindBufferARB)                                              \
    X("GL_ARB_vertex_buffer_object", glDeleteBuffersARB)                                           \
    X("GL_ARB_vertex_buffer_object", glGenBuffersARB)                                              \
    X("GL_ARB_vertex_buffer_object", glIsBufferARB)                                                \
    X("GL_ARB_vertex_buffer_object", glBufferDataARB)                                              \
    X("GL_ARB_vertex_buffer_object", glBufferSubDataARB)                                           \
    X("GL_ARB_vertex_buffer_object", glGetBufferSubDataARB)                                        \
    X("GL_ARB_vertex_buffer_object", glMapBufferARB)                                               \
    X("GL_ARB_vertex_buffer_object", glUnmapBufferARB)                                             \
    X("GL_ARB_vertex_buffer_object", glGetBufferParameterivARB)                                    \
    X("GL_ARB_vertex_buffer_object", glGetBufferPointervARB)                                       \
    /* GL_ARB_vertex_program: positions 113 to 174 */                                              \
    X("GL_ARB_vertex_program", glVertexAttrib1sARB)                                                \
    X("GL_ARB_vertex_program", glVertexAttrib1fARB)                                                \
    X("GL_ARB_vertex_program", glVertexAttrib1dARB)                                                \
    X("GL_ARB_vertex_program", glVertexAttrib2sARB)                                                \
    X("GL_ARB_vertex_program", glVertexAttrib2fARB)                                                \
    X("GL_ARB_vertex_program", glVertexAttrib2dARB)                                                \
    X("GL_ARB_vertex_program", glVertexAttrib3sARB)                                                \
    X("GL_ARB_vertex_program", glVertexAttrib3fARB)                                                \
    X("GL_ARB_vertex_program", glVertexAttrib3dARB)                                                \
    X("GL_ARB_vertex_program", glVertexAttrib4sARB)                                                \
    X("GL_ARB_vertex_program", glVertexAttrib4fARB)                                                \
    X("GL_ARB_vertex_program", glVertexAttrib4dARB)                                                \
    X("GL_ARB_vertex_program", glVertexAttrib4NubARB)                                              \
    X("GL_ARB_vertex_program", glVertexAttrib1svARB)                                               \
    X("GL_ARB_vertex_program", glVertexAttrib1fvARB)                                               \
    X("GL_ARB_vertex_program", glVertexAttrib1dvARB)                                               \
    X("GL_ARB_vertex_program", glVertexAttrib2svARB)                                               \
    X("GL_ARB_vertex_program", glVertexAttrib2fvARB)                                               \
    X("GL_ARB_vertex_program", glVertexAttrib2dvARB)                                               \
    X("GL_ARB_vertex_program", glVertexAttrib3svARB)                                               \
    X("GL_ARB_vertex_program", glVertexAttrib3fvARB)                                               \
    X("GL_ARB_vertex_program", glVertexAttrib3dvARB)                                               \
    X("GL_ARB_vertex_program", glVertexAttrib4bvARB)                                               \
    X("GL_ARB_vertex_program", glVertexAttrib4svARB)                                               \
    X("GL_ARB_vertex_program", glVertexAttrib4ivARB)                                               \
    X("GL_ARB_vertex_program", glVertexAttrib4ubvARB)                                              \
    X("GL_ARB_vertex_program", glVertexAttrib4usvARB)                                              \
    X("GL_ARB_vertex_program", glVertexAttrib4uivARB)                                              \
    X("GL_ARB_vertex_program", glVertexAttrib4fvARB)                                               \
    X("GL_ARB_vertex_program", glVertexAttrib4dvARB)                                               \
    X("GL_ARB_vertex_program", glVertexAttrib4NbvARB)                                              \
    X("GL_ARB_vertex_program", glVertexAttrib4NsvARB)                                              \
    X("GL_ARB_vertex_program", glVertexAttrib4NivARB)                                              \
    X("GL_ARB_vertex_program", glVertexAttrib4NubvARB)                                             \
    X("GL_ARB_vertex_program", glVertexAttrib4NusvARB)                                             \
    X("GL_ARB_vertex_program", glVertexAttrib4NuivARB)                                             \
    X("GL_ARB_vertex_program", glVertexAttribPointerARB)                                           \
    X("GL_ARB_vertex_program", glEnableVertexAttribArrayARB)                                       \
    X("GL_ARB_vertex_program", glDisableVertexAttribArrayARB)                                      \
    X("GL_ARB_vertex_program", glProgramStringARB)                                                 \
    X("GL_ARB_vertex_program", glBindProgramARB)                                                   \
    X("GL_ARB_vertex_program", glDeleteProgramsARB)                                                \
    X("GL_ARB_vertex_program", glGenProgramsARB)                                                   \
    X("GL_ARB_vertex_program", glProgramEnvParameter4dARB)                                         \
    X("GL_ARB_vertex_program", glProgramEnvParameter4dvARB)                                        \
    X("GL_ARB_vertex_program", glProgramEnvParameter4fARB)                                         \
    X("GL_ARB_vertex_program", glProgramEnvParameter4fvARB)                                        \
    X("GL_ARB_vertex_program", glProgramLocalParameter4dARB)                                       \
    X("GL_ARB_vertex_program", glProgramLocalParameter4dvARB)                                      \
    X("GL_ARB_vertex_program", glProgramLocalParameter4fARB)                                       \
    X("GL_ARB_vertex_program", glProgramLocalParameter4fvARB)                                      \
    X("GL_ARB_vertex_program", glGetProgramEnvParameterdvARB)                                      \
    X("GL_ARB_vertex_program", glGetProgramEnvParameterfvARB)                                      \
    X("GL_ARB_vertex_program", glGetProgramLocalParameterdvARB)                                    \
    X("GL_ARB_vertex_program", glGetProgramLocalParameterfvARB)                                    \
    X("GL_ARB_vertex_program", glGetProgramivARB)                                                  \
    X("GL_ARB_vertex_program", glGetProgramStringARB)                                              \
    X("GL_ARB_vertex_program", glGetVertexAttribdvARB)                                             \
    X("GL_ARB_vertex_program", glGetVertexAttribfvARB)                                             \
    X("GL_ARB_vertex_program", glGetVertexAttribivARB)                                             \
    X("GL_ARB_vertex_program", glGetVertexAttribPointervARB)                                       \
    X("GL_ARB_vertex_program", glIsProgramARB)                                                     \
    /* GL_ARB_vertex_shader: positions 175 to 177 */                                               \
    X("GL_ARB_vertex_shader", glBindAttribLocationARB)                                             \
    X("GL_ARB_vertex_shader", glGetActiveAttribARB)                                                \
    X("GL_ARB_vertex_shader", glGetAttribLocationARB)                                              \
    /* GL_ATI_element_array: positions 178 to 180 */                                               \
    X("GL_ATI_element_array", glElementPointerATI)                                                 \
    X("GL_ATI_element_array", glDrawElementArrayATI)                                               \
    X("GL_ATI_element_array", glDrawRangeElementArrayATI)                                          \
    /* GL_ATI_envmap_bumpmap: positions 181 to 184 */                                              \
    X("GL_ATI_envmap_bumpmap", glTexBumpParameterivATI)                                            \
    X("GL_ATI_envmap_bumpmap", glTexBumpParameterfvATI)                                            \
    X("GL_ATI_envmap_bumpmap", glGetTexBumpParameterivATI)                                         \
    X("GL_ATI_envmap_bumpmap", glGetTexBumpParameterfvATI)                                         \
    /* GL_ATI_fragment_shader: positions 185 to 198 */                                             \
    X("GL_ATI_fragment_shader", glGenFragmentShadersATI)                                           \
    X("GL_ATI_fragment_shader", glBindFragmentShaderATI)                                           \
    X("GL_ATI_fragment_shader", glDeleteFragmentShaderATI)                                         \
    X("GL_ATI_fragment_shader", glBeginFragmentShaderATI)                                          \
    X("GL_ATI_fragment_shader", glEndFragmentShaderATI)                                            \
    X("GL_ATI_fragment_shader", glPassTexCoordATI)                                                 \
    X("GL_ATI_fragment_shader", glSampleMapATI)                                                    \
    X("GL_ATI_fragment_shader", glColorFragmentOp1ATI)                                             \
    X("GL_ATI_fragment_shader", glColorFragmentOp2ATI)                                             \
    X("GL_ATI_fragment_shader", glColorFragmentOp3ATI)                                             \
    X("GL_ATI_fragment_shader", glAlphaFragmentOp1ATI)                                             \
    X("GL_ATI_fragment_shader", glAlphaFragmentOp2ATI)                                             \
    X("GL_ATI_fragment_shader", glAlphaFragmentOp3ATI)                                             \
    X("GL_ATI_fragment_shader", glSetFragmentShaderConstantATI)                                    \
    /* GL_ATI_map_object_buffer: positions 199 to 200 */                                           \
    X("GL_ATI_map_object_buffer", glMapObjectBufferATI)                                            \
    X("GL_ATI_map_object_buffer", glUnmapObjectBufferATI)                                          \
    /* GL_ATI_pn_triangles: positions 201 to 202 */                                                \
    X("GL_ATI_pn_triangles", glPNTrianglesiATI)                                                    \
    X("GL_ATI_pn_triangles", glPNTrianglesfATI)                                                    \
    /* GL_ATI_vertex_array_object: positions 203 to 214 */                                         \
    X("GL_ATI_vertex_array_object", glNewObjectBufferATI)                                          \
    X("GL_ATI_vertex_array_object", glIsObjectBufferATI)                                           \
    X("GL_ATI_vertex_array_object", glUpdateObjectBufferATI)                                       \
    X("GL_ATI_vertex_array_object", glGetObjectBufferfvATI)                                        \
    X("GL_ATI_vertex_array_object", glGetObjectBufferivATI)                                        \
    X("GL_ATI_vertex_array_object", glFreeObjectBufferATI)                                         \
    X("GL_ATI_vertex_array_object", glArrayObjectATI)                                              \
    X("GL_ATI_vertex_array_object", glGetArrayObjectfvATI)                                         \
    X("GL_ATI_vertex_array_object", glGetArrayObjectivATI)                                         \
    X("GL_ATI_vertex_array_object", glVariantArrayObjectATI)                                       \
    X("GL_ATI_vertex_array_object", glGetVariantArrayObjectfvATI)                                  \
    X("GL_ATI_vertex_array_object", glGetVariantArrayObjectivATI)                                  \
    /* GL_ATI_vertex_attrib_array_object: positions 215 to 215 */                                  \
    X("GL_ATI_vertex_attrib_array_object", glVertexAttribArrayObjectATI)                           \
    /* GL_ATI_vertex_streams: positions 216 to 252 */                                              \
    X("GL_ATI_vertex_streams", glClientActiveVertexStreamATI)                                      \
    X("GL_ATI_vertex_streams", glVertexBlendEnviATI)                                               \
    X("GL_ATI_vertex_streams", glVertexBlendEnvfATI)                                               \
    X("GL_ATI_vertex_streams", glVertexStream2sATI)                                                \
    X("GL_ATI_vertex_streams", glVertexStream2svATI)                                               \
    X("GL_ATI_vertex_streams", glVertexStream2iATI)                                                \
    X("GL_ATI_vertex_streams", glVertexStream2ivATI)                                               \
    X("GL_ATI_vertex_streams", glVertexStream2fATI)                                                \
    X("GL_ATI_vertex_streams", glVertexStream2fvATI)                                               \
    X("GL_ATI_vertex_streams", glVertexStream2dATI)                                                \
    X("GL_ATI_vertex_streams", glVertexStream2dvATI)                                               \
    X("GL_ATI_vertex_streams", glVertexStream3sATI)                                                \
    X("GL_ATI_vertex_streams", glVertexStream3svATI)                                               \
    X("GL_ATI_vertex_streams", glVertexStream3iATI)                                                \
    X("GL_ATI_vertex_streams", glVertexStream3ivATI)                                               \
    X("GL_ATI_vertex_streams", glVertexStream3fATI)                                                \
    X("GL_ATI_vertex_streams", glVertexStream3fvATI)                                               \
    X("GL_ATI_vertex_streams", glVertexStream3dATI)                                                \
    X("GL_ATI_vertex_streams", glVertexStream3dvATI)                                               \
    X("GL_ATI_vertex_streams", glVertexStream4sATI)                                                \
    X("GL_ATI_vertex_streams", glVertexStream4svATI)                                               \
    X("GL_ATI_vertex_streams", glVertexStream4iATI)                                                \
    X("GL_ATI_vertex_streams", glVertexStream4ivATI)                                               \
    X("GL_ATI_vertex_streams", glVertexStream4fATI)                                                \
    X("GL_ATI_vertex_streams", glVertexStream4fvATI)                                               \
    X("GL_ATI_vertex_streams", glVertexStream4dATI)                                                \
    X("GL_ATI_vertex_streams", glVertexStream4dvATI)                                               \
    X("GL_ATI_vertex_streams", glNormalStream3bATI)                                                \
    X("GL_ATI_vertex_streams", glNormalStream3bvATI)                                               \
    X("GL_ATI_vertex_streams", glNormalStream3sATI)                                                \
    X("GL_ATI_vertex_streams", glNormalStream3svATI)                                               \
    X("GL_ATI_vertex_streams", glNormalStream3iATI)                                                \
    X("GL_ATI_vertex_streams", glNormalStream3ivATI)                                               \
    X("GL_ATI_vertex_streams", glNormalStream3fATI)                                                \
    X("GL_ATI_vertex_streams", glNormalStream3fvATI)                                               \
    X("GL_ATI_vertex_streams", glNormalStream3dATI)                                                \
    X("GL_ATI_vertex_streams", glNormalStream3dvATI)                                               \
    /* GL_EXT_blend_color: positions 253 to 253 */                                                 \
    X("GL_EXT_blend_color", glBlendColorEXT)                                                       \
    /* GL_EXT_blend_func_separate: positions 254 to 254 */                                         \
    X("GL_EXT_blend_func_separate", glBlendFuncSeparateEXT)                                        \
    /* GL_EXT_blend_minmax: positions 255 to 255 */                                                \
    X("GL_EXT_blend_minmax", glBlendEquationEXT)                                                   \
    /* GL_EXT_draw_range_elements: positions 256 to 256 */                                         \
    X("GL_EXT_draw_range_elements", glDrawRangeElementsEXT)                                        \
    /* GL_EXT_fog_coord: positions 257 to 261 */                                                   \
    X("GL_EXT_fog_coord", glFogCoordfEXT)                                                          \
    X("GL_EXT_fog_coord", glFogCoorddEXT)                                                          \
    X("GL_EXT_fog_coord", glFogCoordfvEXT)                                                         \
    X("GL_EXT_fog_coord", glFogCoorddvEXT)                                                         \
    X("GL_EXT_fog_coord", glFogCoordPointerEXT)                                                    \
    /* GL_EXT_polygon_offset: positions 262 to 262 */                                              \
    X("GL_EXT_polygon_offset", glPolygonOffsetEXT)                                                 \
    /* GL_EXT_texture3D: positions 263 to 263 */                                                   \
    X("GL_EXT_texture3D", glTexImage3DEXT)                                                         \
    /* GL_NV_occlusion_query: positions 264 to 270 */                                              \
    X("GL_NV_occlusion_query", glGenOcclusionQueriesNV)                                            \
    X("GL_NV_occlusion_query", glDeleteOcclusionQueriesNV)                                         \
    X("GL_NV_occlusion_query", glIsOcclusionQueryNV)                                               \
    X("GL_NV_occlusion_query", glBeginOcclusionQueryNV)                                            \
    X("GL_NV_occlusion_query", glEndOcclusionQueryNV)                                              \
    X("GL_NV_occlusion_query", glGetOcclusionQueryivNV)                                            \
    X("GL_NV_occlusion_query", glGetOcclusionQueryuivNV)                                           \
    /* GL_NV_register_combiners: positions 271 to 283 */                                           \
    X("GL_NV_register_combiners", glCombinerParameterfvNV)                                         \
    X("GL_NV_register_combiners", glCombinerParameterfNV)                                          \
    X("GL_NV_register_combiners", glCombinerParameterivNV)                                         \
    X("GL_NV_register_combiners", glCombinerParameteriNV)                                          \
    X("GL_NV_register_combiners", glCombinerInputNV)                                               \
    X("GL_NV_register_combiners", glCombinerOutputNV)                                              \
    X("GL_NV_register_combiners", glFinalCombinerInputNV)                                          \
    X("GL_NV_register_combiners", glGetCombinerInputParameterfvNV)                                 \
    X("GL_NV_register_combiners", glGetCombinerInputParameterivNV)                                 \
    X("GL_NV_register_combiners", glGetCombinerOutputParameterfvNV)                                \
    X("GL_NV_register_combiners", glGetCombinerOutputParameterivNV)                                \
    X("GL_NV_register_combiners", glGetFinalCombinerInputParameterfvNV)                            \
    X("GL_NV_register_combiners", glGetFinalCombinerInputParameterivNV)                            \
    /* WGL_ARB_pbuffer: positions 284 to 288 */                                                    \
    X("WGL_ARB_pbuffer", wglCreatePbufferARB)                                                      \
    X("WGL_ARB_pbuffer", wglGetPbufferDCARB)                                                       \
    X("WGL_ARB_pbuffer", wglReleasePbufferDCARB)                                                   \
    X("WGL_ARB_pbuffer", wglDestroyPbufferARB)                                                     \
    X("WGL_ARB_pbuffer", wglQueryPbufferARB)                                                       \
    /* WGL_ARB_render_texture: positions 289 to 291 */                                             \
    X("WGL_ARB_render_texture", wglBindTexImageARB)                                                \
    X("WGL_ARB_render_texture", wglReleaseTexImageARB)                                             \
    X("WGL_ARB_render_texture", wglSetPbufferAttribARB)
