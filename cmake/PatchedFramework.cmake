# The framework's VST3 client, compiled from a patched copy in the build tree instead of the
# system file: the packaged framework release has a fault in it that our users' hosts run into
# (cmake/patches/juce-vst3-run-loop.patch says which). Only the client's translation unit and the
# wrapper it includes are copied; everything else still comes from the installed modules.
#
# Include after juce_add_plugin(Velqor ...), which creates the Velqor_VST3 target.

find_program(VELQOR_PATCH_PROGRAM patch)
if(NOT VELQOR_PATCH_PROGRAM)
    message(FATAL_ERROR "The 'patch' program is missing: run scripts/setup.sh (Debian package patch).")
endif()

get_target_property(velqor_modules_dir juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(velqor_client_source "${velqor_modules_dir}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
set(velqor_wrapper_relative "juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
set(velqor_client_patch "${PROJECT_SOURCE_DIR}/cmake/patches/juce-vst3-run-loop.patch")

set(velqor_patched_dir "${CMAKE_BINARY_DIR}/patched-juce")
set(velqor_patch_work "${CMAKE_BINARY_DIR}/patched-juce-work")

# Patched in a scratch copy first, so that a failed patch never leaves a half-patched file where
# the build looks, and an unchanged result keeps its timestamp (no needless rebuild).
file(REMOVE_RECURSE "${velqor_patch_work}")
file(MAKE_DIRECTORY "${velqor_patch_work}/juce_audio_plugin_client/VST3")
file(COPY_FILE "${velqor_client_source}" "${velqor_patch_work}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
file(COPY_FILE "${velqor_modules_dir}/${velqor_wrapper_relative}" "${velqor_patch_work}/${velqor_wrapper_relative}")

# No fuzz: a hunk that only fits somewhere else means the framework changed and the fix needs a look.
execute_process(
    COMMAND "${VELQOR_PATCH_PROGRAM}" -p1 --batch --forward --fuzz=0 --no-backup-if-mismatch
            -d "${velqor_patch_work}" -i "${velqor_client_patch}"
    RESULT_VARIABLE velqor_patch_result
    OUTPUT_VARIABLE velqor_patch_output
    ERROR_VARIABLE velqor_patch_output)
if(NOT velqor_patch_result EQUAL 0)
    message(FATAL_ERROR
        "The framework fix ${velqor_client_patch} no longer applies to "
        "${velqor_modules_dir}/${velqor_wrapper_relative} (the framework was updated?). "
        "Check whether this framework release still has the fault: then update the patch, "
        "otherwise remove the patch and cmake/PatchedVST3Client.cmake.\n${velqor_patch_output}")
endif()

file(MAKE_DIRECTORY "${velqor_patched_dir}/juce_audio_plugin_client/VST3")
foreach(file juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp ${velqor_wrapper_relative})
    file(COPY_FILE "${velqor_patch_work}/${file}" "${velqor_patched_dir}/${file}" ONLY_IF_DIFFERENT)
endforeach()
file(REMOVE_RECURSE "${velqor_patch_work}")

# Configure again when the framework's files or the patch change.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${velqor_client_source}" "${velqor_modules_dir}/${velqor_wrapper_relative}" "${velqor_client_patch}")

# The framework's VST3 wrapper target hands its client source to Velqor_VST3: hand over the copy.
set(velqor_patched_source "${velqor_patched_dir}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
get_target_property(velqor_client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FIND velqor_client_sources "${velqor_client_source}" velqor_client_index)
if(velqor_client_index EQUAL -1)
    message(FATAL_ERROR "The framework's VST3 wrapper target no longer lists ${velqor_client_source}: "
                        "cmake/PatchedVST3Client.cmake cannot put the patched copy in its place.")
endif()
list(REMOVE_AT velqor_client_sources ${velqor_client_index})
list(INSERT velqor_client_sources ${velqor_client_index} "${velqor_patched_source}")
set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${velqor_client_sources}")

# The wrapper's own includes ("../utility/...") are relative to its folder in the installed module.
set_source_files_properties("${velqor_patched_source}" PROPERTIES INCLUDE_DIRECTORIES "${velqor_modules_dir}/juce_audio_plugin_client/VST3")
