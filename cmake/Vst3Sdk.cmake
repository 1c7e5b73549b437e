# The VST3 SDK's hosting code (third_party/vst3sdk, a copy of what we use of release 3.7.14 with
# its licence) and the programs built on it: vst3-render for both platforms, and for Windows the
# SDK's validator and module-info tool, which the tests run under Wine.

set(VELQOR_VST3SDK_DIR "${PROJECT_SOURCE_DIR}/third_party/vst3sdk")

if(WIN32)
    set(velqor_sdk_platform win32)
else()
    set(velqor_sdk_platform linux)
endif()

set(velqor_sdk_sources
    base/source/baseiids.cpp base/source/fbuffer.cpp base/source/fdebug.cpp base/source/fdynlib.cpp
    base/source/fobject.cpp base/source/fstreamer.cpp base/source/fstring.cpp base/source/timer.cpp
    base/source/updatehandler.cpp base/thread/source/fcondition.cpp base/thread/source/flock.cpp
    pluginterfaces/base/conststringtable.cpp pluginterfaces/base/coreiids.cpp
    pluginterfaces/base/funknown.cpp pluginterfaces/base/ustring.cpp
    public.sdk/source/common/commoniids.cpp public.sdk/source/common/commonstringconvert.cpp
    public.sdk/source/common/memorystream.cpp public.sdk/source/common/openurl.cpp
    public.sdk/source/common/readfile.cpp
    public.sdk/source/common/systemclipboard_${velqor_sdk_platform}.cpp
    public.sdk/source/common/threadchecker_${velqor_sdk_platform}.cpp
    public.sdk/source/main/moduleinit.cpp
    public.sdk/source/vst/hosting/connectionproxy.cpp public.sdk/source/vst/hosting/eventlist.cpp
    public.sdk/source/vst/hosting/hostclasses.cpp public.sdk/source/vst/hosting/module.cpp
    public.sdk/source/vst/hosting/module_${velqor_sdk_platform}.cpp
    public.sdk/source/vst/hosting/parameterchanges.cpp
    public.sdk/source/vst/hosting/pluginterfacesupport.cpp
    public.sdk/source/vst/hosting/plugprovider.cpp public.sdk/source/vst/hosting/processdata.cpp
    public.sdk/source/vst/moduleinfo/moduleinfoparser.cpp
    public.sdk/source/vst/utility/stringconvert.cpp public.sdk/source/vst/utility/testing.cpp
    public.sdk/source/vst/vstinitiids.cpp public.sdk/source/vst/vstpresetfile.cpp)
list(TRANSFORM velqor_sdk_sources PREPEND "${VELQOR_VST3SDK_DIR}/")

add_library(velqor_vst3sdk_hosting STATIC ${velqor_sdk_sources})
target_include_directories(velqor_vst3sdk_hosting SYSTEM PUBLIC "${VELQOR_VST3SDK_DIR}")
target_compile_definitions(velqor_vst3sdk_hosting PUBLIC RELEASE=1)
target_link_libraries(velqor_vst3sdk_hosting PUBLIC ${CMAKE_DL_LIBS})
if(WIN32)
    # Programs that run on a bare Windows (or Wine) without the MinGW runtime DLLs beside them.
    target_link_options(velqor_vst3sdk_hosting INTERFACE -static)
    target_link_libraries(velqor_vst3sdk_hosting PUBLIC ole32 shell32 user32 gdi32)
else()
    find_package(Threads REQUIRED)
    target_link_libraries(velqor_vst3sdk_hosting PUBLIC Threads::Threads)
endif()

file(GLOB VELQOR_RENDER_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tools/vst3-render/*.cpp")
add_executable(Vst3Render ${VELQOR_RENDER_SOURCES})
target_link_libraries(Vst3Render PRIVATE velqor_vst3sdk_hosting)
set_target_properties(Vst3Render PROPERTIES OUTPUT_NAME "vst3-render" RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")

if(WIN32)
    set(velqor_validator_dir "${VELQOR_VST3SDK_DIR}/public.sdk/samples/vst-hosting/validator/source")
    file(GLOB_RECURSE velqor_testsuite_sources "${VELQOR_VST3SDK_DIR}/public.sdk/source/vst/testsuite/*.cpp")
    add_executable(Vst3Validator
        "${velqor_validator_dir}/main.cpp" "${velqor_validator_dir}/usediids.cpp" "${velqor_validator_dir}/validator.cpp"
        ${velqor_testsuite_sources}
        "${VELQOR_VST3SDK_DIR}/public.sdk/source/vst/hosting/test/connectionproxytest.cpp"
        "${VELQOR_VST3SDK_DIR}/public.sdk/source/vst/hosting/test/eventlisttest.cpp"
        "${VELQOR_VST3SDK_DIR}/public.sdk/source/vst/hosting/test/hostclassestest.cpp"
        "${VELQOR_VST3SDK_DIR}/public.sdk/source/vst/hosting/test/parameterchangestest.cpp"
        "${VELQOR_VST3SDK_DIR}/public.sdk/source/vst/hosting/test/pluginterfacesupporttest.cpp"
        "${VELQOR_VST3SDK_DIR}/public.sdk/source/vst/hosting/test/processdatatest.cpp")
    target_link_libraries(Vst3Validator PRIVATE velqor_vst3sdk_hosting)
    target_link_options(Vst3Validator PRIVATE -municode)
    set_target_properties(Vst3Validator PROPERTIES OUTPUT_NAME "validator" RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")

    set(velqor_moduleinfo_dir "${VELQOR_VST3SDK_DIR}/public.sdk/source/vst/moduleinfo")
    add_executable(Vst3ModuleInfoTool
        "${VELQOR_VST3SDK_DIR}/public.sdk/samples/vst-utilities/moduleinfotool/source/main.cpp"
        "${velqor_moduleinfo_dir}/moduleinfocreator.cpp")
    target_link_libraries(Vst3ModuleInfoTool PRIVATE velqor_vst3sdk_hosting)
    target_link_options(Vst3ModuleInfoTool PRIVATE -municode)
    set_target_properties(Vst3ModuleInfoTool PROPERTIES OUTPUT_NAME "moduleinfotool" RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
endif()
