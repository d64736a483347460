# Warnings and sanitizers, as interface targets that every target links.
add_library(qv_warnings INTERFACE)
target_compile_options(qv_warnings INTERFACE -Wall -Wextra -Wconversion -Wsign-conversion -Wshadow -Werror)

add_library(qv_sanitizers INTERFACE)
if(QV_DDS_SANITIZE)
    target_compile_options(qv_sanitizers INTERFACE -fsanitize=${QV_DDS_SANITIZE} -fno-sanitize-recover=all
                           -fno-omit-frame-pointer)
    target_link_options(qv_sanitizers INTERFACE -fsanitize=${QV_DDS_SANITIZE})
endif()

if(WIN32)
    # The DLL and every test program carry their runtimes inside, so nothing but
    # system DLLs is needed on a bare Windows (or under Wine).
    add_library(qv_static_runtime INTERFACE)
    target_link_options(qv_static_runtime INTERFACE -static -static-libgcc -static-libstdc++)
    target_link_libraries(qv_sanitizers INTERFACE qv_static_runtime)
endif()
