# zarn_gauge_module(<target> DESCRIPTION <text> SOURCES ...): a host gauge module that exports exactly
# the two data records Linkage and ImportTable. Linux: hidden visibility plus a version script.
# Windows: a .def file, and a version resource with the project's version and the description.
function(zarn_gauge_module target)
    cmake_parse_arguments(ARG "" "DESCRIPTION" "SOURCES" ${ARGN})
    add_library(${target} SHARED ${ARG_SOURCES})
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${target})
    if(WIN32)
        enable_language(RC)
        set(ZARN_MODULE_NAME ${target})
        set(ZARN_MODULE_DESCRIPTION "${ARG_DESCRIPTION}")
        configure_file(${ZARN_ROOT}/cmake/VersionInfo.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc @ONLY)
        target_sources(${target} PRIVATE ${ZARN_ROOT}/cmake/gauge-module.def
                                         ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
        target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
    else()
        target_link_options(${target} PRIVATE
            -Wl,--version-script=${ZARN_ROOT}/cmake/gauge-module.map -Wl,--no-undefined -Wl,-z,defs)
        set_target_properties(${target} PROPERTIES LINK_DEPENDS ${ZARN_ROOT}/cmake/gauge-module.map)
    endif()
    target_link_libraries(${target} PRIVATE zarn_warnings)
endfunction()
