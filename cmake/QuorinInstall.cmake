# Installs the CMake package (find_package(Quorin [COMPONENTS <layer>...]) giving
# Quorin::quorin and Quorin::<layer>), quorin.pc, the version header and the license, and
# describes the Debian packages cpack makes from them.
include(CMakePackageConfigHelpers)

set(QUORIN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quorin)

install(EXPORT QuorinTargets NAMESPACE Quorin:: DESTINATION ${QUORIN_CMAKE_DIR} COMPONENT devel)
install(FILES ${PROJECT_BINARY_DIR}/include/quorin/Version.h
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
# A static install names the system libraries in Requires, so plain --libs links; a shared one
# keeps them in Requires.private.
list(REVERSE _quorin_libs)
set(QUORIN_PC_LIBS "")
foreach(lib IN LISTS _quorin_libs)
    string(APPEND QUORIN_PC_LIBS " -l${lib}")
endforeach()
get_property(QUORIN_PC_REQUIRES GLOBAL PROPERTY QUORIN_PC_REQUIRES)
list(REMOVE_DUPLICATES QUORIN_PC_REQUIRES)
list(JOIN QUORIN_PC_REQUIRES " " QUORIN_PC_REQUIRES)
if(BUILD_SHARED_LIBS)
    set(QUORIN_PC_REQUIRES_FIELD "Requires.private")
else()
    set(QUORIN_PC_REQUIRES_FIELD "Requires")
endif()
file(RELATIVE_PATH QUORIN_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" QUORIN_PC_TO_PREFIX "${QUORIN_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/quorin.pc.in ${PROJECT_BINARY_DIR}/quorin.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quorin.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT devel)

# cpack -G DEB: libquorin-dev (headers, libraries, CMake package, quorin.pc, license) and,
# when the samples are built, quorin-intersection (the program).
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
set(CPACK_DEBIAN_DEVEL_PACKAGE_NAME libquorin-dev)
set(CPACK_DEBIAN_DEVEL_PACKAGE_DEPENDS
    "libx11-dev, libgl-dev, libglx-dev, libfreetype-dev")
set(CPACK_COMPONENT_DEVEL_DESCRIPTION
    "Quorin development files: headers, libraries, CMake package and pkg-config file")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME quorin-intersection)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION
    "Interactive intersection test of a cube, an axis-aligned box and an oriented box")
set(CPACK_COMPONENTS_ALL devel)
if(TARGET intersection)
    list(APPEND CPACK_COMPONENTS_ALL program)
endif()
include(CPack)
