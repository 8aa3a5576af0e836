# Installs the CMake package (find_package(Quorin [COMPONENTS <layer>...]) giving
# Quorin::quorin and Quorin::<layer>), quorin.pc, the version header and the license, and
# describes the Debian packages cpack makes from them.
include(CMakePackageConfigHelpers)

set(QUORIN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quorin)

install(EXPORT QuorinTargets NAMESPACE Quorin:: DESTINATION ${QUORIN_CMAKE_DIR} COMPONENT devel)
install(FILES ${PROJECT_BINARY_DIR}/include/quorin/Version.h ${PROJECT_SOURCE_DIR}/quorin/Export.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorin COMPONENT devel)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT devel)

# Subsystems that link a system library add its find_dependency() line to this property.
get_property(QUORIN_CONFIG_DEPENDENCIES GLOBAL PROPERTY QUORIN_CONFIG_DEPENDENCIES)
list(JOIN QUORIN_CONFIG_DEPENDENCIES "\n" QUORIN_CONFIG_DEPENDENCIES)
# The package's components: one per layer, named as the layer's target without its namespace.
get_property(_quorin_libs GLOBAL PROPERTY QUORIN_SUBSYSTEMS)
list(TRANSFORM _quorin_libs REPLACE "^quorin_" "" OUTPUT_VARIABLE QUORIN_COMPONENTS)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QuorinConfig.cmake.in
    ${PROJECT_BINARY_DIR}/QuorinConfig.cmake
    INSTALL_DESTINATION ${QUORIN_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuorinConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuorinConfig.cmake ${PROJECT_BINARY_DIR}/QuorinConfigVersion.cmake
        DESTINATION ${QUORIN_CMAKE_DIR} COMPONENT devel)

# pkg-config: the subsystem libraries from the top down, so a static link resolves in one pass.
# A static install names every system library in Requires, so plain --libs links. A shared one
# names in Requires those the public headers hand to programs (OpenGL: a program that includes
# them may call it) and keeps the rest, which only the framework's own libraries call, in
# Requires.private.
list(REVERSE _quorin_libs)
set(QUORIN_PC_LIBS "")
foreach(lib IN LISTS _quorin_libs)
    string(APPEND QUORIN_PC_LIBS " -l${lib}")
endforeach()
get_property(_quorin_pc_public GLOBAL PROPERTY QUORIN_PC_REQUIRES_PUBLIC)
get_property(_quorin_pc_private GLOBAL PROPERTY QUORIN_PC_REQUIRES_PRIVATE)
if(NOT BUILD_SHARED_LIBS)
    list(APPEND _quorin_pc_public ${_quorin_pc_private})
    set(_quorin_pc_private "")
endif()
list(REMOVE_DUPLICATES _quorin_pc_public)
list(REMOVE_DUPLICATES _quorin_pc_private)
list(REMOVE_ITEM _quorin_pc_private ${_quorin_pc_public})
list(JOIN _quorin_pc_public " " QUORIN_PC_REQUIRES)
set(QUORIN_PC_REQUIRES_PRIVATE_LINE "")
if(_quorin_pc_private)
    list(JOIN _quorin_pc_private " " _quorin_pc_private)
    set(QUORIN_PC_REQUIRES_PRIVATE_LINE "Requires.private: ${_quorin_pc_private}")
endif()
file(RELATIVE_PATH QUORIN_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" QUORIN_PC_TO_PREFIX "${QUORIN_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/quorin.pc.in ${PROJECT_BINARY_DIR}/quorin.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quorin.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT devel)

# cpack -G DEB, from a build configured with -DCMAKE_INSTALL_PREFIX=/usr (GNUInstallDirs then
# puts the libraries in lib/<multiarch>, as Debian does):
#   libquorin-dev        headers, static libraries or the shared ones' links, CMake package,
#                        quorin.pc, license
#   libquorin<M.m>       a shared build's libraries (named for their soname's version)
#   quorin-intersection  the program, when the samples are built
#   libquorin-doc        the HTML reference, when the build installs the component "doc"
# Each install site names its component in QUORIN_PACKAGE_COMPONENTS.
set(_quorin_soversion ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
set(QUORIN_RUNTIME_PACKAGE libquorin${_quorin_soversion})
set(CPACK_PACKAGE_NAME quorin)
set(CPACK_PACKAGE_VENDOR "The Quorin developers")
set(CPACK_PACKAGE_CONTACT "The Quorin developers <quorin@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PACKAGE_LICENSE Zlib)
# A component's DEPENDS become Depends: <package> (= <version>).
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_DEVEL_PACKAGE_NAME libquorin-dev)
get_property(_quorin_dev_depends GLOBAL PROPERTY QUORIN_DEB_DEV_DEPENDS)
list(REMOVE_DUPLICATES _quorin_dev_depends)
list(JOIN _quorin_dev_depends ", " CPACK_DEBIAN_DEVEL_PACKAGE_DEPENDS)
set(CPACK_COMPONENT_DEVEL_DESCRIPTION
    "Quorin development files: headers, libraries, CMake package and pkg-config file")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${QUORIN_RUNTIME_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
# The shlibs file lets the packages of programs built on it depend on it through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "Quorin shared libraries, one per layer")

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME quorin-intersection)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
# Its interface face, Liberation Sans Narrow, found through fontconfig.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "fonts-liberation, libfontconfig1")
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION
    "Interactive intersection test of a cube, an axis-aligned box and an oriented box")

set(CPACK_DEBIAN_DOC_PACKAGE_NAME libquorin-doc)
set(CPACK_DEBIAN_DOC_PACKAGE_SECTION doc)
set(CPACK_DEBIAN_DOC_PACKAGE_ARCHITECTURE all)
set(CPACK_COMPONENT_DOC_DESCRIPTION "Quorin API reference in HTML")

# dpkg-shlibdeps reads the libraries a binary needs; the package's own shared libraries are
# not installed on the machine that packs them, so it is shown where the build made them.
if(BUILD_SHARED_LIBS)
    get_target_property(_quorin_library_dir quorin_core BINARY_DIR)
    get_target_property(_quorin_output_dir quorin_core LIBRARY_OUTPUT_DIRECTORY)
    if(_quorin_output_dir)
        set(_quorin_library_dir ${_quorin_output_dir})
    endif()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${_quorin_library_dir})
endif()

set(CPACK_COMPONENTS_ALL devel)
set(QUORIN_PACKAGE_LIBDIR ${CMAKE_INSTALL_LIBDIR})
set(QUORIN_PACKAGE_MULTIARCH ${CMAKE_LIBRARY_ARCHITECTURE})
if(BUILD_SHARED_LIBS)
    list(APPEND CPACK_COMPONENTS_ALL runtime)
    set(CPACK_COMPONENT_DEVEL_DEPENDS runtime)
endif()
get_property(_quorin_components GLOBAL PROPERTY QUORIN_PACKAGE_COMPONENTS)
foreach(component IN LISTS _quorin_components)
    list(APPEND CPACK_COMPONENTS_ALL ${component})
    if(BUILD_SHARED_LIBS AND component STREQUAL "program")
        set(CPACK_COMPONENT_PROGRAM_DEPENDS runtime)
    endif()
    if(component STREQUAL "doc")
        set(CPACK_DEBIAN_DEVEL_PACKAGE_SUGGESTS libquorin-doc)
    endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/QuorinCPackOptions.cmake.in
    ${PROJECT_BINARY_DIR}/QuorinCPackOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/QuorinCPackOptions.cmake)
include(CPack)
