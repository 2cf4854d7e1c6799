# The install engine: the component tree, path specifiers, file containers, install files, the
# uninstall entry and the install object. It works on Windows files and the registry.
if(KESTREL_WINDOWS)
  set(engine_dir ${CMAKE_CURRENT_LIST_DIR}/engine)
  add_library(install_engine STATIC
    ${engine_dir}/cmp_TInstallContainer.cpp
    ${engine_dir}/cmp_TInstallContainer_Files.cpp
    ${engine_dir}/cmp_TInstallContainer_Forms.cpp
    ${engine_dir}/cmp_TInstallContainer_InstallFile.cpp
    ${engine_dir}/cmp_TInstallContainer_Net.cpp
    ${engine_dir}/cmp_TInstallContainer_Replace.cpp
    ${engine_dir}/cmp_TInstallPaths.cpp
    ${engine_dir}/cmp_TInstall.cpp
    ${engine_dir}/cmp_TInstallBuild.cpp
    ${engine_dir}/cmp_TInstall_TrackingKey.cpp
    ${engine_dir}/cmp_TInstallInformation.cpp
    ${engine_dir}/cmp_TUninstallEXE.cpp)
  target_link_libraries(install_engine PUBLIC archive_component translator net_location
    version_resource setup_run_rules build_formats routines framework ole32 kestrel_options)
endif()
