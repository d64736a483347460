# The module's sources, by folder. The folders are the architecture: plugin/
# (host boundary), dds/ (file records, headers only), loader/, saver/ and the
# thin platform layer.
set(QV_DDS_SOURCES
    plugin/module_descriptor.cpp
    platform/file_stream.cpp
    platform/memory.cpp
    loader/loader_entry.cpp
    loader/format_dispatch.cpp
    loader/sink_session.cpp
    loader/row_reader.cpp
    loader/layout_table.cpp
    loader/dxt_reader.cpp
    loader/dxt_blocks.cpp
    loader/dxt_blocks_sse2.cpp
    loader/dxt_blocks_avx2.cpp
    loader/cpu_features.cpp
    loader/row_kernels.cpp
    loader/row_kernels_sse2.cpp
    loader/row_kernels_ssse3.cpp
    loader/row_kernels_avx2.cpp
    loader/palette_reader.cpp
    saver/saver_entry.cpp
    saver/kind_formats.cpp
    saver/row_writer.cpp
    saver/pixel_order.cpp
)
list(TRANSFORM QV_DDS_SOURCES PREPEND "${PROJECT_SOURCE_DIR}/")

# qv_dds_add_module(TARGET [DEFINITIONS defs...] [SOURCES files...]
#                   [EXPORTS_DEF file.def] [EXPORTS_MAP file.map])
# Builds the module from the sources above. Extra definitions and sources make
# test-only variants (such as fault injection) without touching the release
# module; such a variant names its own export list, so only it exports more
# than _mod_descrip.
function(qv_dds_add_module target)
    cmake_parse_arguments(ARG "" "EXPORTS_DEF;EXPORTS_MAP" "DEFINITIONS;SOURCES" ${ARGN})
    if(NOT ARG_EXPORTS_DEF)
        set(ARG_EXPORTS_DEF "${PROJECT_SOURCE_DIR}/plugin/QV_DDS.def")
    endif()
    if(NOT ARG_EXPORTS_MAP)
        set(ARG_EXPORTS_MAP "${PROJECT_SOURCE_DIR}/plugin/exports.map")
    endif()
    add_library(${target} MODULE ${QV_DDS_SOURCES} ${ARG_SOURCES})
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
    target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
    target_link_libraries(${target} PRIVATE qv_warnings qv_sanitizers)
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME "${target}" PREFIX "" SUFFIX ".p"
        LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}"
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    if(WIN32)
        configure_file("${PROJECT_SOURCE_DIR}/plugin/resources.rc.in"
                       "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc" @ONLY)
        target_sources(${target} PRIVATE
            "${PROJECT_SOURCE_DIR}/plugin/dll_main.cpp"
            "${ARG_EXPORTS_DEF}"
            "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc")
    else()
        target_link_options(${target} PRIVATE "-Wl,--version-script=${ARG_EXPORTS_MAP}")
        # Clang leaves the sanitizer runtimes to the executable that loads the
        # module, so a sanitized clang module has undefined runtime symbols.
        if(NOT (QV_DDS_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
            target_link_options(${target} PRIVATE -Wl,--no-undefined)
        endif()
    endif()
endfunction()
