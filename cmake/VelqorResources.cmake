# Embedded resources of the plug-in: the five interface fonts and the maker's logo, compiled into
# the static library VelqorBinaryData (header VelqorBinaryData.h, namespace VelqorBinaryData).
#
# The fonts are not kept in the repository: the npm packages pinned in package-lock.json carry
# them, and scripts/setup.sh installs those into node_modules/. Each file is copied under the name
# whose resource identifier the theme looks up (Inter-Regular.ttf -> InterRegular_ttf).

set(VELQOR_FONT_PACKAGES "${PROJECT_SOURCE_DIR}/node_modules/@expo-google-fonts")
set(VELQOR_RESOURCE_DIR "${CMAKE_BINARY_DIR}/VelqorResources")

set(VELQOR_FONT_SOURCES
    "inter/400Regular/Inter_400Regular.ttf=Inter-Regular.ttf"
    "inter/500Medium/Inter_500Medium.ttf=Inter-Medium.ttf"
    "inter/600SemiBold/Inter_600SemiBold.ttf=Inter-SemiBold.ttf"
    "space-grotesk/500Medium/SpaceGrotesk_500Medium.ttf=SpaceGrotesk-Medium.ttf"
    "space-grotesk/700Bold/SpaceGrotesk_700Bold.ttf=SpaceGrotesk-Bold.ttf"
    "inter/LICENSE_FONT=Inter-OFL.txt"
    "space-grotesk/LICENSE_FONT=SpaceGrotesk-OFL.txt")

set(VELQOR_EMBEDDED_FILES)
set(VELQOR_FONT_LICENCES)

foreach(entry IN LISTS VELQOR_FONT_SOURCES)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 source)
    list(GET pair 1 destination)

    if(NOT EXISTS "${VELQOR_FONT_PACKAGES}/${source}")
        message(FATAL_ERROR
            "The font file ${VELQOR_FONT_PACKAGES}/${source} is missing. "
            "Run scripts/setup.sh to install the pinned font packages into node_modules/, "
            "then configure again.")
    endif()

    configure_file("${VELQOR_FONT_PACKAGES}/${source}" "${VELQOR_RESOURCE_DIR}/${destination}" COPYONLY)

    if(destination MATCHES "\\.ttf$")
        list(APPEND VELQOR_EMBEDDED_FILES "${VELQOR_RESOURCE_DIR}/${destination}")
    else()
        list(APPEND VELQOR_FONT_LICENCES "${VELQOR_RESOURCE_DIR}/${destination}")
    endif()
endforeach()

list(APPEND VELQOR_EMBEDDED_FILES "${PROJECT_SOURCE_DIR}/resources/quenwick-logo.svg")

juce_add_binary_data(VelqorBinaryData
    HEADER_NAME VelqorBinaryData.h
    NAMESPACE VelqorBinaryData
    SOURCES ${VELQOR_EMBEDDED_FILES})

# The generator only watches its list of file names; regenerate when a file's content changes too.
add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_VelqorBinaryData/JuceLibraryCode/BinaryData1.cpp"
    APPEND DEPENDS ${VELQOR_EMBEDDED_FILES})

# Linked into the plug-in's shared object, so it must be position independent.
set_target_properties(VelqorBinaryData PROPERTIES POSITION_INDEPENDENT_CODE TRUE)

# Whole archive: the editor asks for the resources by name at run time, and every one of them must
# be in the module even before any code refers to it.
target_link_libraries(Velqor PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,VelqorBinaryData>")
foreach(layer velqor_theme velqor_editor)
    target_include_directories(${layer} PRIVATE $<TARGET_PROPERTY:VelqorBinaryData,INTERFACE_INCLUDE_DIRECTORIES>)
    add_dependencies(${layer} VelqorBinaryData)
endforeach()

# The fonts' licence travels with the bundle.
add_custom_command(TARGET Velqor_VST3 POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -E make_directory "$<TARGET_FILE_DIR:Velqor_VST3>/../Resources"
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different ${VELQOR_FONT_LICENCES} "$<TARGET_FILE_DIR:Velqor_VST3>/../Resources"
    VERBATIM)
