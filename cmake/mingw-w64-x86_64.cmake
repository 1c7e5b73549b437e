# Cross build of the 64-bit Windows module with Debian's MinGW-w64 (posix threads, which the
# framework's std::thread and std::mutex need). Use through scripts/build-windows.sh, which builds
# the static image libraries first and passes VELQOR_WINDOWS_DEPS.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELQOR_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELQOR_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELQOR_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VELQOR_MINGW_TRIPLET}-windres)

# The toolchain's sysroot (zlib from libz-mingw-w64-dev) and the static libpng and libjpeg-turbo.
set(CMAKE_FIND_ROOT_PATH /usr/${VELQOR_MINGW_TRIPLET} ${VELQOR_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The framework's package config is the build machine's Debian package (its juceaide runs here,
# for binary data); the module sources it points at are the same for every target.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
if(NOT JUCE_DIR)
    file(GLOB VELQOR_JUCE_CONFIGS /usr/lib/*/cmake/JUCE-*/JUCEConfig.cmake)
    if(VELQOR_JUCE_CONFIGS)
        list(GET VELQOR_JUCE_CONFIGS 0 VELQOR_JUCE_CONFIG)
        get_filename_component(JUCE_DIR "${VELQOR_JUCE_CONFIG}" DIRECTORY)
        set(JUCE_DIR "${JUCE_DIR}" CACHE PATH "The framework's package configuration")
    endif()
endif()

# Windows programs the tests run go through Wine.
find_program(VELQOR_WINE wine)
if(VELQOR_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VELQOR_WINE})
endif()
