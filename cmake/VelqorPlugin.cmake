# The plug-in: a JUCE shared-code target "Velqor" (static library with the framework modules and
# all of our product code) and the VST3 bundle built from it.

juce_add_plugin(Velqor
    PRODUCT_NAME "Velqor"
    COMPANY_NAME "Quenwick"
    COMPANY_WEBSITE "https://quenwick.example"
    COMPANY_EMAIL ""
    PLUGIN_MANUFACTURER_CODE Qnwk
    PLUGIN_CODE Vlqr
    VERSION 1.0.0
    FORMATS VST3
    VST3_CATEGORIES Fx EQ
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE)

file(GLOB VELQOR_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/processor/*.cpp"
    "${PROJECT_SOURCE_DIR}/editor/*.cpp"
    "${PROJECT_SOURCE_DIR}/theme/*.cpp"
    "${PROJECT_SOURCE_DIR}/plugin/*.cpp")

target_sources(Velqor PRIVATE ${VELQOR_SOURCES})

target_include_directories(Velqor PUBLIC "${PROJECT_SOURCE_DIR}")

target_compile_definitions(Velqor
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0)

target_link_libraries(Velqor
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags)

# Test, benchmark and tool executables link the shared-code library instead of compiling the
# framework again: they take its include paths and definitions from here.
function(velqor_link_shared_code target)
    target_link_libraries(${target} PRIVATE Velqor)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Velqor,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Velqor,COMPILE_DEFINITIONS>)
endfunction()

include(cmake/VelqorResources.cmake)

set(VELQOR_VST3_BUNDLE "${CMAKE_BINARY_DIR}/Velqor_artefacts/$<CONFIG>/VST3/Velqor.vst3")
