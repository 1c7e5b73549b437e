# velqor-host: a command-line VST3 host that loads a bundle the way a DAW does. It hosts the real
# binary, so it compiles its own copy of the framework with VST3 hosting turned on.

juce_add_console_app(VelqorHost PRODUCT_NAME "velqor-host")

file(GLOB VELQOR_HOST_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tools/velqor-host/*.cpp")
# tracks reads the catalogue of the user's instances with the plug-in's own code.
list(APPEND VELQOR_HOST_SOURCES "${PROJECT_SOURCE_DIR}/processor/TrackCatalogue.cpp")
target_sources(VelqorHost PRIVATE ${VELQOR_HOST_SOURCES})
target_include_directories(VelqorHost PRIVATE "${PROJECT_SOURCE_DIR}")

target_compile_definitions(VelqorHost PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=1) # snapshot and interact run the message loop for a set time

# Reading the editor's window back and synthetic input go through our own X connection.
find_package(X11 REQUIRED)
if(NOT TARGET X11::Xtst)
    message(FATAL_ERROR "The X test extension library is missing: run scripts/setup.sh (libxtst-dev).")
endif()

target_link_libraries(VelqorHost PRIVATE
    X11::X11
    X11::Xtst
    juce::juce_audio_processors
    juce::juce_audio_formats
    juce::juce_recommended_config_flags)

set_target_properties(VelqorHost PROPERTIES
    VELQOR_STOCK_FRAMEWORK ON # see cmake/PatchedFramework.cmake
    OUTPUT_NAME "velqor-host"
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
