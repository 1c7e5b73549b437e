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

# The product's layers. Each compiles with an include root that holds only its own folder and the
# folders below it, so an include against the arrows (the processor reaching into the editor or the
# theme, the theme into the editor) fails to compile:
#   processor  <-  theme  <-  editor  <-  plugin (the entry, in the shared-code target)
# The layers' objects go into the shared-code target, which compiles the framework's modules once.
function(velqor_include_root name out_var)
    set(root "${CMAKE_BINARY_DIR}/include-roots/${name}")
    file(MAKE_DIRECTORY "${root}")
    foreach(folder IN LISTS ARGN)
        file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
    endforeach()
    set(${out_var} "${root}" PARENT_SCOPE)
endfunction()

set(VELQOR_SOURCES)
set(velqor_layer_folders_processor processor)
set(velqor_layer_folders_theme theme)
set(velqor_layer_folders_editor editor theme processor)
foreach(layer processor theme editor)
    file(GLOB layer_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${layer}/*.cpp")
    list(APPEND VELQOR_SOURCES ${layer_sources})
    add_library(velqor_${layer} OBJECT ${layer_sources})
    velqor_include_root(${layer} layer_root ${velqor_layer_folders_${layer}})
    target_include_directories(velqor_${layer} PRIVATE "${layer_root}")
    # The framework's headers with the shared-code target's definitions and flags.
    target_include_directories(velqor_${layer} PRIVATE $<TARGET_PROPERTY:Velqor,INCLUDE_DIRECTORIES>)
    target_compile_definitions(velqor_${layer} PRIVATE $<TARGET_PROPERTY:Velqor,COMPILE_DEFINITIONS>)
    target_compile_options(velqor_${layer} PRIVATE $<TARGET_PROPERTY:Velqor,COMPILE_OPTIONS>)
    # Hidden like the framework's code: the module exports its entry points alone, and the compiler
    # may inline and bind calls inside the plug-in, which it may not do for an interposable symbol.
    set_target_properties(velqor_${layer} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN TRUE)
    target_sources(Velqor PRIVATE $<TARGET_OBJECTS:velqor_${layer}>)
endforeach()

# The four-lane kernels alone are built for AVX2 with FMA; they run only where the processor has
# both. Everything else stays at the x86-64 baseline.
set_property(SOURCE "${PROJECT_SOURCE_DIR}/processor/SectionLanes_avx2.cpp" APPEND PROPERTY COMPILE_OPTIONS -mavx2 -mfma -ffp-contract=fast)

# The plug-in's entry sees every layer; it is the only source the shared-code target compiles
# itself, so its root is set on the source, out of the include paths the layers take from there.
file(GLOB velqor_plugin_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/plugin/*.cpp")
list(APPEND VELQOR_SOURCES ${velqor_plugin_sources})
target_sources(Velqor PRIVATE ${velqor_plugin_sources})
velqor_include_root(plugin VELQOR_PRODUCT_ROOT plugin editor theme processor)
set_source_files_properties(${velqor_plugin_sources} PROPERTIES INCLUDE_DIRECTORIES "${VELQOR_PRODUCT_ROOT}")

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
    target_include_directories(${target} PRIVATE "${VELQOR_PRODUCT_ROOT}" $<TARGET_PROPERTY:Velqor,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Velqor,COMPILE_DEFINITIONS>)
endfunction()

include(cmake/VelqorResources.cmake)

set(VELQOR_VST3_BUNDLE "${CMAKE_BINARY_DIR}/Velqor_artefacts/$<CONFIG>/VST3/Velqor.vst3")
