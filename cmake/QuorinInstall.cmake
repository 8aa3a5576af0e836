# Installs the CMake package (find_package(Quorin) giving Quorin::quorin) and quorin.pc.
include(CMakePackageConfigHelpers)

set(QUORIN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quorin)

install(EXPORT QuorinTargets NAMESPACE Quorin:: DESTINATION ${QUORIN_CMAKE_DIR})

# Subsystems that link a system library add its find_dependency() line to this property.
get_property(QUORIN_CONFIG_DEPENDENCIES GLOBAL PROPERTY QUORIN_CONFIG_DEPENDENCIES)
list(JOIN QUORIN_CONFIG_DEPENDENCIES "\n" QUORIN_CONFIG_DEPENDENCIES)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QuorinConfig.cmake.in
    ${PROJECT_BINARY_DIR}/QuorinConfig.cmake
    INSTALL_DESTINATION ${QUORIN_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuorinConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuorinConfig.cmake ${PROJECT_BINARY_DIR}/QuorinConfigVersion.cmake
        DESTINATION ${QUORIN_CMAKE_DIR})

# pkg-config: the subsystem libraries from the top down, so a static link resolves in one pass.
get_property(_quorin_libs GLOBAL PROPERTY QUORIN_SUBSYSTEMS)
list(REVERSE _quorin_libs)
set(QUORIN_PC_LIBS "")
foreach(lib IN LISTS _quorin_libs)
    string(APPEND QUORIN_PC_LIBS " -l${lib}")
endforeach()
get_property(QUORIN_PC_REQUIRES GLOBAL PROPERTY QUORIN_PC_REQUIRES)
list(JOIN QUORIN_PC_REQUIRES " " QUORIN_PC_REQUIRES)
configure_file(${PROJECT_SOURCE_DIR}/cmake/quorin.pc.in ${PROJECT_BINARY_DIR}/quorin.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quorin.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
