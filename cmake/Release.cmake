# What a host's maintainer gets: the module, the headers a host compiles
# against and ddshost. `cmake --install` places them; on the Windows build the
# package target zips them for Windows x64.

# The release module and ddshost leave the linker stripped, so the file the
# tests load is byte for byte the file that ships.
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT QV_DDS_SANITIZE)
    target_link_options(QV_DDS PRIVATE -s)
    if(TARGET ddshost)
        target_link_options(ddshost PRIVATE -s)
    endif()
endif()

if(WIN32)
    # Everything side by side: ddshost.exe finds QV_DDS.p in its own folder.
    set(QV_DDS_MODULE_DESTINATION .)
    set(QV_DDS_PROGRAM_DESTINATION .)
else()
    set(QV_DDS_MODULE_DESTINATION lib)
    set(QV_DDS_PROGRAM_DESTINATION bin)
endif()
install(TARGETS QV_DDS LIBRARY DESTINATION ${QV_DDS_MODULE_DESTINATION})
# The host-facing headers (C, nothing but standard headers), the example host
# and a CMake package over them: find_package(QV_DDS) gives QV_DDS::headers
# and QV_DDS_MODULE, the installed module file.
install(FILES "${PROJECT_SOURCE_DIR}/plugin/module_descriptor.h" "${PROJECT_SOURCE_DIR}/plugin/image_sink.h"
        DESTINATION include/plugin)
if(WIN32)
    set(QV_DDS_DOC_DESTINATION .)
else()
    set(QV_DDS_DOC_DESTINATION share/QV_DDS)
endif()
install(FILES "${PROJECT_SOURCE_DIR}/examples/example_host.c" "${PROJECT_SOURCE_DIR}/examples/CMakeLists.txt"
        DESTINATION ${QV_DDS_DOC_DESTINATION}/examples)
install(FILES "${PROJECT_SOURCE_DIR}/CHANGELOG.md" DESTINATION ${QV_DDS_DOC_DESTINATION})
include(CMakePackageConfigHelpers)
set(QV_DDS_CMAKE_DESTINATION lib/cmake/QV_DDS)
configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/QV_DDSConfig.cmake.in"
                              "${PROJECT_BINARY_DIR}/QV_DDSConfig.cmake"
                              INSTALL_DESTINATION ${QV_DDS_CMAKE_DESTINATION})
# Not architecture-independent: the records are laid out for 64-bit pointers,
# so a 32-bit build does not find the package.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/QV_DDSConfigVersion.cmake" COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/QV_DDSConfig.cmake" "${PROJECT_BINARY_DIR}/QV_DDSConfigVersion.cmake"
        DESTINATION ${QV_DDS_CMAKE_DESTINATION})
if(TARGET ddshost)
    install(TARGETS ddshost RUNTIME DESTINATION ${QV_DDS_PROGRAM_DESTINATION})
endif()

if(WIN32)
    configure_file("${PROJECT_SOURCE_DIR}/release/INSTALL.txt" "${PROJECT_BINARY_DIR}/INSTALL.txt" @ONLY)
    install(FILES "${PROJECT_BINARY_DIR}/INSTALL.txt" DESTINATION .)
    # `cmake --build --preset windows --target package`: build/windows/QV_DDS-<version>-win64.zip
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_NAME QV_DDS)
    set(CPACK_PACKAGE_FILE_NAME "QV_DDS-${PROJECT_VERSION}-win64")
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
    # Stripped already at link; stripping again would make the packed DLL
    # another file than the one the tests checked.
    set(CPACK_STRIP_FILES OFF)
    include(CPack)
endif()
