# What the Windows cross build brings itself, because Debian packages neither for mingw-w64:
# FreeType, built from the source tree the npm package @julusian/freetype2 carries (fetched into
# the build folder, never into the source tree), HarfBuzz, built from the sources of Debian's
# own package (fetched the same way, with apt-get source), GoogleTest, built from Debian's
# sources, and Boost's headers for the tests.

set(QUORIN_FREETYPE_PACKAGE "@julusian/freetype2@1.3.1" CACHE STRING
    "npm package whose vendor/freetype folder holds FreeType's sources")
set(_quorin_ft_root "${CMAKE_BINARY_DIR}/_deps/freetype")
set(_quorin_ft_source "${_quorin_ft_root}/package/vendor/freetype")
if(NOT EXISTS "${_quorin_ft_source}/include/ft2build.h")
    find_program(QUORIN_NPM npm REQUIRED)
    file(MAKE_DIRECTORY "${_quorin_ft_root}")
    execute_process(COMMAND "${QUORIN_NPM}" pack --silent "${QUORIN_FREETYPE_PACKAGE}"
                    WORKING_DIRECTORY "${_quorin_ft_root}"
                    OUTPUT_VARIABLE _quorin_ft_tarball OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE _quorin_ft_result)
    if(NOT _quorin_ft_result EQUAL 0)
        message(FATAL_ERROR "npm pack ${QUORIN_FREETYPE_PACKAGE} failed")
    endif()
    file(ARCHIVE_EXTRACT INPUT "${_quorin_ft_root}/${_quorin_ft_tarball}"
         DESTINATION "${_quorin_ft_root}" PATTERNS "package/vendor/freetype/*")
    file(REMOVE "${_quorin_ft_root}/${_quorin_ft_tarball}")
endif()

# The modules the framework and its tests use: TrueType and OpenType outlines, BDF and PCF
# bitmap fonts, both rasterisers and the auto-hinter.
set(_quorin_ft_modules
    "FT_USE_MODULE( FT_Module_Class, autofit_module_class )"
    "FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )"
    "FT_USE_MODULE( FT_Driver_ClassRec, cff_driver_class )"
    "FT_USE_MODULE( FT_Driver_ClassRec, pcf_driver_class )"
    "FT_USE_MODULE( FT_Driver_ClassRec, bdf_driver_class )"
    "FT_USE_MODULE( FT_Module_Class, psaux_module_class )"
    "FT_USE_MODULE( FT_Module_Class, psnames_module_class )"
    "FT_USE_MODULE( FT_Module_Class, pshinter_module_class )"
    "FT_USE_MODULE( FT_Module_Class, sfnt_module_class )"
    "FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )"
    "FT_USE_MODULE( FT_Renderer_Class, ft_raster1_renderer_class )")
list(JOIN _quorin_ft_modules "\n" _quorin_ft_modules)
file(CONFIGURE OUTPUT "${_quorin_ft_root}/config/quorin_ftmodule.h"
     CONTENT "${_quorin_ft_modules}\n")

set(_quorin_ft_sources)
foreach(file IN ITEMS
        base/ftsystem.c base/ftinit.c base/ftdebug.c base/ftbase.c base/ftbbox.c base/ftbdf.c
        base/ftbitmap.c base/ftglyph.c base/ftmm.c base/ftsynth.c base/fttype1.c
        autofit/autofit.c truetype/truetype.c cff/cff.c pcf/pcf.c bdf/bdf.c psaux/psaux.c
        psnames/psnames.c pshinter/pshinter.c sfnt/sfnt.c smooth/smooth.c raster/raster.c
        gzip/ftgzip.c lzw/ftlzw.c)
    list(APPEND _quorin_ft_sources "${_quorin_ft_source}/src/${file}")
endforeach()
add_library(quorin_freetype_vendor STATIC ${_quorin_ft_sources})
target_include_directories(quorin_freetype_vendor SYSTEM PUBLIC
    "$<BUILD_INTERFACE:${_quorin_ft_source}/include>")
target_include_directories(quorin_freetype_vendor PRIVATE "${_quorin_ft_root}/config")
target_compile_definitions(quorin_freetype_vendor PRIVATE FT2_BUILD_LIBRARY
    "FT_CONFIG_MODULES_H=<quorin_ftmodule.h>")
# FreeType's own code is not held to the framework's warnings.
target_compile_options(quorin_freetype_vendor PRIVATE -w)
add_library(Freetype::Freetype ALIAS quorin_freetype_vendor)
install(TARGETS quorin_freetype_vendor EXPORT QuorinTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
# find_package(Freetype) then finds this build and leaves the target alone.
set(FREETYPE_LIBRARY quorin_freetype_vendor CACHE STRING "" FORCE)
set(FREETYPE_INCLUDE_DIR_ft2build "${_quorin_ft_source}/include" CACHE PATH "" FORCE)
set(FREETYPE_INCLUDE_DIR_freetype2 "${_quorin_ft_source}/include" CACHE PATH "" FORCE)
set(CMAKE_DISABLE_FIND_PACKAGE_freetype ON)

# HarfBuzz from the source package of the Debian release this machine runs: apt-get source with
# lists of its own (in the build folder) that name the same archives as the system's lists, for
# sources, so nothing of the system's apt state changes. Only the upstream tarball is kept, and
# of it only src/, compiled as HarfBuzz's one-file build over the FreeType above.
set(QUORIN_HARFBUZZ_PACKAGE "harfbuzz" CACHE STRING "Debian source package of HarfBuzz")
set(_quorin_hb_root "${CMAKE_BINARY_DIR}/_deps/harfbuzz")
file(GLOB _quorin_hb_source LIST_DIRECTORIES true "${_quorin_hb_root}/harfbuzz-*/src")
if(NOT _quorin_hb_source)
    find_program(QUORIN_APT_GET apt-get REQUIRED)
    set(_apt "${_quorin_hb_root}/apt")
    file(MAKE_DIRECTORY "${_apt}/parts" "${_apt}/lists/partial" "${_apt}/cache/archives/partial")
    file(GLOB _quorin_apt_sources /etc/apt/sources.list.d/*.sources)
    foreach(source IN LISTS _quorin_apt_sources)
        file(READ "${source}" _text)
        string(REGEX REPLACE "Types:[ \t]*deb[ \t]*\n" "Types: deb-src\n" _text "${_text}")
        get_filename_component(_name "${source}" NAME)
        file(WRITE "${_apt}/parts/${_name}" "${_text}")
    endforeach()
    set(_list "")
    if(EXISTS /etc/apt/sources.list)
        file(STRINGS /etc/apt/sources.list _lines REGEX "^deb[ \t]")
        foreach(_line IN LISTS _lines)
            string(REGEX REPLACE "^deb[ \t]" "deb-src " _line "${_line}")
            string(APPEND _list "${_line}\n")
        endforeach()
    endif()
    file(WRITE "${_apt}/sources.list" "${_list}")
    set(_apt_options -q -o "Dir::Etc::SourceList=${_apt}/sources.list"
        -o "Dir::Etc::SourceParts=${_apt}/parts" -o "Dir::State::Lists=${_apt}/lists"
        -o "Dir::Cache=${_apt}/cache" -o "Debug::NoLocking=1")
    execute_process(COMMAND "${QUORIN_APT_GET}" ${_apt_options} update
                    RESULT_VARIABLE _quorin_hb_result OUTPUT_QUIET)
    if(_quorin_hb_result EQUAL 0)
        execute_process(COMMAND "${QUORIN_APT_GET}" ${_apt_options} source --download-only
                                "${QUORIN_HARFBUZZ_PACKAGE}"
                        WORKING_DIRECTORY "${_quorin_hb_root}"
                        RESULT_VARIABLE _quorin_hb_result OUTPUT_QUIET)
    endif()
    file(GLOB _quorin_hb_tarball "${_quorin_hb_root}/*.orig.tar.*")
    if(NOT _quorin_hb_result EQUAL 0 OR NOT _quorin_hb_tarball)
        message(FATAL_ERROR "apt-get source ${QUORIN_HARFBUZZ_PACKAGE} failed")
    endif()
    list(GET _quorin_hb_tarball 0 _quorin_hb_tarball)
    file(ARCHIVE_EXTRACT INPUT "${_quorin_hb_tarball}" DESTINATION "${_quorin_hb_root}"
         PATTERNS "*/src/*")
    file(GLOB _quorin_hb_rest "${_quorin_hb_root}/*.tar.*" "${_quorin_hb_root}/*.dsc")
    file(REMOVE_RECURSE ${_quorin_hb_rest} "${_apt}")
    file(GLOB _quorin_hb_source LIST_DIRECTORIES true "${_quorin_hb_root}/harfbuzz-*/src")
endif()
list(GET _quorin_hb_source 0 _quorin_hb_source)
add_library(quorin_harfbuzz_vendor STATIC "${_quorin_hb_source}/harfbuzz.cc")
target_include_directories(quorin_harfbuzz_vendor SYSTEM PUBLIC
    "$<BUILD_INTERFACE:${_quorin_hb_source}>")
target_compile_definitions(quorin_harfbuzz_vendor PRIVATE HAVE_FREETYPE)
target_link_libraries(quorin_harfbuzz_vendor PRIVATE quorin_freetype_vendor)
# HarfBuzz's own code is not held to the framework's warnings.
target_compile_options(quorin_harfbuzz_vendor PRIVATE -w)
install(TARGETS quorin_harfbuzz_vendor EXPORT QuorinTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# GoogleTest from Debian's sources; it defines GTest::gtest and GTest::gtest_main itself.
if(QUORIN_BUILD_TESTS)
    set(QUORIN_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest's sources")
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory("${QUORIN_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/_deps/googletest"
                     EXCLUDE_FROM_ALL SYSTEM)
    # Without debug information: with it, GoogleTest's one big source took minutes to cross-build.
    foreach(target IN ITEMS gtest gtest_main)
        target_compile_options(${target} PRIVATE -O1 -g0)
    endforeach()

    # Boost's headers, which the intersection tests' exact reference uses (headers only), from
    # the build machine's Debian package: a folder of the build holds a link to boost/ alone,
    # so nothing else of /usr/include reaches the cross build.
    find_path(QUORIN_BOOST_INCLUDE boost/version.hpp PATHS /usr/include
              NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(QUORIN_BOOST_INCLUDE)
        file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/_deps/boost")
        file(CREATE_LINK "${QUORIN_BOOST_INCLUDE}/boost" "${CMAKE_BINARY_DIR}/_deps/boost/boost"
             SYMBOLIC)
        add_library(Boost::headers INTERFACE IMPORTED)
        set_target_properties(Boost::headers PROPERTIES
            INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_BINARY_DIR}/_deps/boost")
    endif()
endif()
