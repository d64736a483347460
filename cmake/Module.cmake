# The module's sources, by folder. The folders are the architecture:
# boundary/ (the module's side of the host boundary: its descriptor, entry
# declarations, exports and resources), dds/ (file records, headers only),
# pixels/, loader/, saver/ and the thin platform layer. plugin/ holds only
# what a host includes.
#
# Only the files that a test variant changes (the platform files with their
# fault hooks, the instruction-set choice with its cap) are compiled once per
# variant of the module; everything else is compiled once and shared.
set(QV_DDS_SHARED_SOURCES
    boundary/module_descriptor.cpp
    loader/loader_entry.cpp
    loader/format_dispatch.cpp
    loader/sink_session.cpp
    loader/row_reader.cpp
    loader/layout_table.cpp
    loader/dxt_reader.cpp
    loader/kernel_tables.cpp
    loader/dxt_blocks_scalar.cpp
    loader/dxt_blocks_sse2.cpp
    loader/dxt_blocks_avx2.cpp
    loader/row_kernels_sse2.cpp
    loader/row_kernels_ssse3.cpp
    loader/row_kernels_avx2.cpp
    loader/row_kernels_avx2_rgb8.cpp
    loader/palette_reader.cpp
    saver/saver_entry.cpp
    saver/kind_formats.cpp
    saver/row_writer.cpp
    saver/pixel_order.cpp
)
set(QV_DDS_VARIANT_SOURCES
    platform/file_stream.cpp
    platform/memory.cpp
    loader/cpu_features.cpp  # a test variant compiles in a cap on the instruction sets
)
if(WIN32)
    list(APPEND QV_DDS_SHARED_SOURCES boundary/dll_main.cpp)
endif()
list(TRANSFORM QV_DDS_SHARED_SOURCES PREPEND "${PROJECT_SOURCE_DIR}/")
list(TRANSFORM QV_DDS_VARIANT_SOURCES PREPEND "${PROJECT_SOURCE_DIR}/")

# How every object of the module is compiled: no exceptions and no RTTI, so
# nothing of the C++ runtime's exception machinery is reached.
add_library(qv_module_compile INTERFACE)
target_include_directories(qv_module_compile INTERFACE "${PROJECT_SOURCE_DIR}")
target_compile_options(qv_module_compile INTERFACE -fno-exceptions -fno-rtti)
target_link_libraries(qv_module_compile INTERFACE qv_warnings)
# Every loop starts a 64-byte line. The row kernels' inner loops are a few
# dozen bytes; one that straddled two lines ran 2 to 3 % slower, so a kernel's
# pace moved with the size of unrelated code placed before it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(qv_module_compile INTERFACE -falign-loops=64)
endif()
if(NOT WIN32)
    target_link_libraries(qv_module_compile INTERFACE qv_sanitizers)
endif()

add_library(qv_dds_shared_objects OBJECT ${QV_DDS_SHARED_SOURCES})
target_link_libraries(qv_dds_shared_objects PRIVATE qv_module_compile)
# The shared objects go into the release module too, so they must not use the
# fault hooks (platform/fault_injection.h refuses to be included here).
target_compile_definitions(qv_dds_shared_objects PRIVATE QV_DDS_HOOK_FREE)
set_target_properties(qv_dds_shared_objects PROPERTIES
    POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

# qv_dds_add_module(TARGET [DEFINITIONS defs...] [SOURCES files...]
#                   [EXPORTS_DEF file.def] [EXPORTS_MAP file.map])
# Builds the module from the shared objects and its own build of the hooked
# platform files. Extra definitions and sources make test-only variants (such
# as fault injection) without touching the release module; such a variant
# names its own export list, so only it exports more than _mod_descrip.
function(qv_dds_add_module target)
    cmake_parse_arguments(ARG "" "EXPORTS_DEF;EXPORTS_MAP" "DEFINITIONS;SOURCES" ${ARGN})
    if(NOT ARG_EXPORTS_DEF)
        set(ARG_EXPORTS_DEF "${PROJECT_SOURCE_DIR}/boundary/QV_DDS.def")
    endif()
    if(NOT ARG_EXPORTS_MAP)
        set(ARG_EXPORTS_MAP "${PROJECT_SOURCE_DIR}/boundary/exports.map")
    endif()
    add_library(${target} MODULE ${QV_DDS_VARIANT_SOURCES} ${ARG_SOURCES} $<TARGET_OBJECTS:qv_dds_shared_objects>)
    target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
    target_link_libraries(${target} PRIVATE qv_module_compile)
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME "${target}" PREFIX "" SUFFIX ".p"
        LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}"
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    if(WIN32)
        configure_file("${PROJECT_SOURCE_DIR}/boundary/resources.rc.in"
                       "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc" @ONLY)
        target_sources(${target} PRIVATE "${ARG_EXPORTS_DEF}" "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc")
        # No runtime start-up: DllMain itself is the entry point, and the DLL
        # links only the import libraries of the C runtime and KERNEL32, not
        # even libgcc (whose helpers may bring constructors). Loading it runs
        # nothing.
        target_link_options(${target} PRIVATE -nostdlib -nostartfiles -Wl,--entry=DllMain
                            -Wl,--no-undefined -Wl,--disable-runtime-pseudo-reloc
                            # The release DLL ships stripped; its link map keeps the
                            # addresses the image check looks up.
                            "-Wl,-Map=${CMAKE_BINARY_DIR}/${target}.map")
        target_link_libraries(${target} PRIVATE msvcrt kernel32)
    else()
        target_link_options(${target} PRIVATE "-Wl,--version-script=${ARG_EXPORTS_MAP}")
        # Clang leaves the sanitizer runtimes to the executable that loads the
        # module, so a sanitized clang module has undefined runtime symbols.
        if(NOT (QV_DDS_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
            target_link_options(${target} PRIVATE -Wl,--no-undefined)
        endif()
    endif()
endfunction()
