# vst3-testhost: a VST3 host of our own that is not the framework. It is written against the plug-in
# interfaces alone (the copy the framework ships) and shows editors the way Linux DAWs do, with
# their own run loop, window handling and content scale, so that the tests meet the plug-in as
# those hosts do and not only through the framework's hosting code.

get_target_property(VELQOR_JUCE_MODULES_DIR juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
set(VELQOR_VST3_INTERFACES_DIR "${VELQOR_JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")

file(GLOB VELQOR_TESTHOST_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tools/vst3-testhost/*.cpp")

# funknown.cpp: the interfaces' own implementation of interface IDs and reference counting helpers.
add_executable(Vst3TestHost ${VELQOR_TESTHOST_SOURCES} "${VELQOR_VST3_INTERFACES_DIR}/pluginterfaces/base/funknown.cpp")
target_include_directories(Vst3TestHost SYSTEM PRIVATE "${VELQOR_VST3_INTERFACES_DIR}")

find_package(X11 REQUIRED)
# GTK 3 for the second kind of host window, whose keys arrive through XInput2.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELQOR_GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
target_link_libraries(Vst3TestHost PRIVATE X11::X11 X11::Xtst PkgConfig::VELQOR_GTK3 ${CMAKE_DL_LIBS})

set_target_properties(Vst3TestHost PROPERTIES
    OUTPUT_NAME "vst3-testhost"
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
