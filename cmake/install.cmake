# Installs pc98gfx::core and pc98gfx::sim with their headers and a package configuration, so that
# another project finds them with find_package(pc98gfx).

include(CMakePackageConfigHelpers)

install(TARGETS pc98core pc98gfx EXPORT pc98gfxTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT pc98gfx_development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT pc98gfx_runtime)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/pc98gfx
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT pc98gfx_development
  FILES_MATCHING PATTERN "*.h")

set(PC98_CONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/pc98gfx)
install(EXPORT pc98gfxTargets NAMESPACE pc98gfx:: DESTINATION ${PC98_CONFIG_DIR}
  COMPONENT pc98gfx_development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/pc98gfxConfig.cmake.in
  ${PROJECT_BINARY_DIR}/pc98gfxConfig.cmake INSTALL_DESTINATION ${PC98_CONFIG_DIR})
# 0.x: a new minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/pc98gfxConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/pc98gfxConfig.cmake
  ${PROJECT_BINARY_DIR}/pc98gfxConfigVersion.cmake
  DESTINATION ${PC98_CONFIG_DIR} COMPONENT pc98gfx_development)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pc98gfx
  COMPONENT pc98gfx_development)
