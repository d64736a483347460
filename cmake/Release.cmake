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
# The host-facing headers; they include nothing but standard headers.
install(FILES "${PROJECT_SOURCE_DIR}/plugin/module_descriptor.h" "${PROJECT_SOURCE_DIR}/plugin/image_sink.h"
        DESTINATION include/plugin)
if(TARGET ddshost)
    install(TARGETS ddshost RUNTIME DESTINATION ${QV_DDS_PROGRAM_DESTINATION})
endif()

if(WIN32)
    install(FILES "${PROJECT_SOURCE_DIR}/release/INSTALL.txt" DESTINATION .)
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
