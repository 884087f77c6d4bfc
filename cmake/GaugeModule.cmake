# zarn_gauge_module(<target> SOURCES ...): a host gauge module that exports exactly the two data
# records Linkage and ImportTable. Linux: hidden visibility plus a version script. Windows: a .def file.
function(zarn_gauge_module target)
    cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
    add_library(${target} SHARED ${ARG_SOURCES})
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${target})
    if(WIN32)
        target_sources(${target} PRIVATE ${ZARN_ROOT}/cmake/gauge-module.def)
        target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
    else()
        target_link_options(${target} PRIVATE
            -Wl,--version-script=${ZARN_ROOT}/cmake/gauge-module.map -Wl,--no-undefined -Wl,-z,defs)
        set_target_properties(${target} PROPERTIES LINK_DEPENDS ${ZARN_ROOT}/cmake/gauge-module.map)
    endif()
    target_link_libraries(${target} PRIVATE zarn_warnings)
endfunction()
