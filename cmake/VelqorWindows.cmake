# The 64-bit Windows module, cross-built with MinGW-w64 (cmake/mingw-w64-x86_64.cmake): the image
# libraries the framework leaves to the system, a self-contained DLL exporting the module entries
# alone, its version resource and manifest, and the moduleinfo.json that the SDK's tool writes.
#
# Include after cmake/VelqorPlugin.cmake and cmake/Vst3Sdk.cmake.

enable_language(RC)

# Debian's framework compiles its PNG, JPEG and zlib code against system libraries, which its CMake
# links only on Linux: static MinGW builds of the three (scripts/build-windows.sh builds libpng and
# libjpeg-turbo; zlib is libz-mingw-w64-dev).
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(Velqor PRIVATE PNG::PNG JPEG::JPEG ZLIB::ZLIB)
target_include_directories(Velqor BEFORE PRIVATE "${PROJECT_SOURCE_DIR}/cmake/windows/include")

# No MinGW runtime DLLs beside the module, and no symbols in the shipped file.
target_link_options(Velqor_VST3 PRIVATE -static $<$<CONFIG:Release>:-s>)

set(VELQOR_COMPANY "Quenwick")
set(VELQOR_PRODUCT "Velqor")
set(VELQOR_MANIFEST "${PROJECT_SOURCE_DIR}/cmake/windows/Velqor.manifest")
configure_file("${PROJECT_SOURCE_DIR}/cmake/windows/Velqor.rc.in" "${CMAKE_BINARY_DIR}/VelqorResources.rc" @ONLY)
target_sources(Velqor_VST3 PRIVATE "${CMAKE_BINARY_DIR}/VelqorResources.rc")
set_property(SOURCE "${CMAKE_BINARY_DIR}/VelqorResources.rc" APPEND PROPERTY OBJECT_DEPENDS "${VELQOR_MANIFEST}")

# The SDK's module-info tool loads the finished bundle under Wine and writes the file hosts read
# before they load the module.
if(VELQOR_WINE)
    add_dependencies(Velqor_VST3 Vst3ModuleInfoTool)
    add_custom_command(TARGET Velqor_VST3 POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all
                "${VELQOR_WINE}" "$<TARGET_FILE:Vst3ModuleInfoTool>" -create -version "${PROJECT_VERSION}"
                -path "${CMAKE_BINARY_DIR}/Velqor_artefacts/$<CONFIG>/VST3/Velqor.vst3"
                -output "$<TARGET_FILE_DIR:Velqor_VST3>/../Resources/moduleinfo.json"
        VERBATIM)
endif()
