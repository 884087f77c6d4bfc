# zarn_embedded_resources(<target> RC <file.rc> LINUX <sources...> FILES <resource files...>):
# an object library that puts a module's resources into it. Windows: the .rc through windres, which
# finds the files through the include path. Linux: an assembler file that .incbin's the same files
# plus the table that lists them. .incbin and windres inputs do not show up in the compiler's
# dependency output, hence OBJECT_DEPENDS, so a changed resource file rebuilds the object.
function(zarn_embedded_resources target)
    cmake_parse_arguments(ARG "" "RC" "LINUX;FILES" ${ARGN})
    if(WIN32)
        enable_language(RC)
        add_library(${target} OBJECT ${ARG_RC})
        target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
        set_source_files_properties(${ARG_RC} PROPERTIES OBJECT_DEPENDS "${ARG_FILES}")
    else()
        add_library(${target} OBJECT ${ARG_LINUX})
        foreach(source ${ARG_LINUX})
            if(source MATCHES "\\.S$")
                set_source_files_properties(${source} PROPERTIES OBJECT_DEPENDS "${ARG_FILES}")
            endif()
        endforeach()
        # The assembler looks the files up relative to the resource folder.
        target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:ASM>:-Wa,-I${CMAKE_CURRENT_SOURCE_DIR}>)
        target_link_libraries(${target} PRIVATE zarn_warnings)
    endif()
    target_link_libraries(${target} PUBLIC zarn_platform)
endfunction()
