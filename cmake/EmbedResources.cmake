# kelvra_embed_resources(TARGET <target> FUNCTION <name> FILES <file>...)
# Generates, at build time, a source file that defines
#   std::span<const std::uint8_t> <name>(std::string_view fileName)
# returning the bytes of the named file (its base name) or an empty span.
set(KELVRA_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedScript.cmake)

function(kelvra_embed_resources)
    cmake_parse_arguments(ARG "" "TARGET;FUNCTION" "FILES" ${ARGN})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${ARG_FUNCTION}.cpp)
    set(abs_files "")
    foreach(f ${ARG_FILES})
        get_filename_component(a ${f} ABSOLUTE)
        list(APPEND abs_files ${a})
    endforeach()
    string(REPLACE ";" "|" joined "${abs_files}")
    add_custom_command(
        OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -DOUTPUT=${out} -DFUNCTION=${ARG_FUNCTION} "-DFILES=${joined}"
                -P ${KELVRA_EMBED_SCRIPT}
        DEPENDS ${abs_files} ${KELVRA_EMBED_SCRIPT}
        COMMENT "Embedding resources into ${ARG_FUNCTION}"
        VERBATIM)
    target_sources(${ARG_TARGET} PRIVATE ${out})
endfunction()
