# Framework sources compiled from patched copies in the build tree instead of the system files:
# the packaged framework release has faults that our users' hosts run into (each patch in
# cmake/patches/ says which). Only a module's translation unit and the files a patch changes are
# copied; everything else still comes from the installed modules.
#
# A target with the property VELQOR_STOCK_FRAMEWORK set keeps the installed units: velqor-host stands
# for a DAW, whose own windows our fixes do not reach, so its cost must not fall with them.
#
# Include after juce_add_plugin(Velqor ...), which creates the Velqor_VST3 target.

find_program(VELQOR_PATCH_PROGRAM patch)
if(NOT VELQOR_PATCH_PROGRAM)
    message(FATAL_ERROR "The 'patch' program is missing: run scripts/setup.sh (Debian package patch).")
endif()

get_target_property(velqor_modules_dir juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)

# velqor_patch_framework(TARGET <framework target handing out the unit> UNIT <unit, relative to the
#     modules folder> FILES <other files the patches change> PATCH <patches, applied in order>
#     INCLUDE_DIR <folder, relative to the modules folder, where the unit's relative includes that
#     are not copied are found>)
function(velqor_patch_framework)
    cmake_parse_arguments(arg "" "TARGET;UNIT;INCLUDE_DIR" "FILES;PATCH" ${ARGN})
    list(GET arg_PATCH 0 first_patch)
    get_filename_component(name "${first_patch}" NAME_WE)
    set(patched_dir "${CMAKE_BINARY_DIR}/patched-juce/${name}")
    set(work_dir "${CMAKE_BINARY_DIR}/patched-juce-work/${name}")

    # Patched in a scratch copy first, so that a failed patch never leaves a half-patched file where
    # the build looks, and an unchanged result keeps its timestamp (no needless rebuild).
    file(REMOVE_RECURSE "${work_dir}")
    set(originals)
    foreach(file ${arg_UNIT} ${arg_FILES})
        get_filename_component(folder "${work_dir}/${file}" DIRECTORY)
        file(MAKE_DIRECTORY "${folder}")
        file(COPY_FILE "${velqor_modules_dir}/${file}" "${work_dir}/${file}")
        list(APPEND originals "${velqor_modules_dir}/${file}")
    endforeach()

    # No fuzz: a hunk that only fits somewhere else means the framework changed and the fix needs a look.
    foreach(patch ${arg_PATCH})
        execute_process(
            COMMAND "${VELQOR_PATCH_PROGRAM}" -p1 --batch --forward --fuzz=0 --no-backup-if-mismatch
                    -d "${work_dir}" -i "${patch}"
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR
                "The framework fix ${patch} no longer applies to ${originals} (the framework was updated?). "
                "Check whether this framework release still has the fault: then update the patch, "
                "otherwise remove the patch from its velqor_patch_framework call.\n${output}")
        endif()
    endforeach()

    foreach(file ${arg_UNIT} ${arg_FILES})
        get_filename_component(folder "${patched_dir}/${file}" DIRECTORY)
        file(MAKE_DIRECTORY "${folder}")
        file(COPY_FILE "${work_dir}/${file}" "${patched_dir}/${file}" ONLY_IF_DIFFERENT)
    endforeach()
    file(REMOVE_RECURSE "${work_dir}")

    # Configure again when the framework's files or the patch change.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${originals} ${arg_PATCH})

    # The framework target hands its unit to the targets that link it: hand over the copy, except to
    # those that keep the stock framework.
    set(original "${velqor_modules_dir}/${arg_UNIT}")
    set(patched "${patched_dir}/${arg_UNIT}")
    get_target_property(sources ${arg_TARGET} INTERFACE_SOURCES)
    list(FIND sources "${original}" index)
    if(index EQUAL -1)
        message(FATAL_ERROR "The framework target ${arg_TARGET} no longer lists ${original}: "
                            "cmake/PatchedFramework.cmake cannot put the patched copy in its place.")
    endif()
    list(REMOVE_AT sources ${index})
    list(INSERT sources ${index} "$<IF:$<BOOL:$<TARGET_PROPERTY:VELQOR_STOCK_FRAMEWORK>>,${original},${patched}>")
    set_target_properties(${arg_TARGET} PROPERTIES INTERFACE_SOURCES "${sources}")

    set_source_files_properties("${patched}" PROPERTIES INCLUDE_DIRECTORIES "${velqor_modules_dir}/${arg_INCLUDE_DIR}")
endfunction()

# The VST3 client's run loop on Linux, and its message thread, which sleeps until an event comes
# instead of polling. The wrapper's own includes ("../utility/...") are relative to its folder in
# the installed module; the message thread's header is copied next to it, so the copy is found.
velqor_patch_framework(
    TARGET juce_audio_plugin_client_VST3
    UNIT juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
    FILES juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp juce_audio_plugin_client/utility/juce_LinuxMessageThread.h
    PATCH "${PROJECT_SOURCE_DIR}/cmake/patches/juce-vst3-run-loop.patch"
          "${PROJECT_SOURCE_DIR}/cmake/patches/juce-linux-plugin-message-thread.patch"
    INCLUDE_DIR juce_audio_plugin_client/VST3)

# The X11 window peer paints from a timer only while repaints are owed, clears nothing under an
# opaque window, and keeps the window's pixels between paints to put what changed in few requests.
# Opaque images are copied into ARGB ones (the peer's) four pixels at a time, and ARGB images
# blended into them four at a time; the module's header is copied too, so that the unit includes
# the patched renderer through it.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    velqor_patch_framework(
        TARGET juce_graphics
        UNIT juce_graphics/juce_graphics.cpp
        FILES juce_graphics/juce_graphics.h juce_graphics/native/juce_RenderingHelpers.h
        PATCH "${PROJECT_SOURCE_DIR}/cmake/patches/juce-opaque-image-copy.patch"
              "${PROJECT_SOURCE_DIR}/cmake/patches/juce-image-blend-rows.patch"
        INCLUDE_DIR juce_graphics)
    velqor_patch_framework(
        TARGET juce_gui_basics
        UNIT juce_gui_basics/juce_gui_basics.cpp
        FILES juce_gui_basics/native/juce_linux_Windowing.cpp juce_gui_basics/windows/juce_VBlankAttachement.cpp
        PATCH "${PROJECT_SOURCE_DIR}/cmake/patches/juce-linux-idle-peer.patch"
              "${PROJECT_SOURCE_DIR}/cmake/patches/juce-linux-peer-kept-image.patch"
        INCLUDE_DIR juce_gui_basics)
endif()

# Windows repaints without a vertical-blank wait (Wine).
if(WIN32)
    velqor_patch_framework(
        TARGET juce_gui_basics
        UNIT juce_gui_basics/juce_gui_basics.cpp
        FILES juce_gui_basics/native/juce_win32_Windowing.cpp
        PATCH "${PROJECT_SOURCE_DIR}/cmake/patches/juce-win32-vblank-fallback.patch"
        INCLUDE_DIR juce_gui_basics)
endif()
