# The Debian package: `cpack -G DEB` in a Release tree writes
# morlan_VERSION_ARCH.deb with what `cmake --install` installs under /usr,
# the programs stripped, its library dependencies found by dpkg-shlibdeps.
include(GNUInstallDirs)
set(MORLAN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/morlan)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/morlan/examples
  FILES_MATCHING PATTERN "*.mrl")
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/batch.md DESTINATION ${MORLAN_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/copyright DESTINATION ${MORLAN_DOC_DIR})
# Debian's tools want the package's own changelog in their format,
# compressed; CHANGELOG.md beside it says what changed.
set(MORLAN_MAINTAINER "The Morlan authors <morlan@users.noreply.github.com>" CACHE STRING
  "Maintainer of the Debian package")
string(TIMESTAMP MORLAN_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/cmake/changelog.in ${PROJECT_BINARY_DIR}/package/changelog @ONLY)
find_program(MORLAN_GZIP gzip)
if(MORLAN_GZIP)
  execute_process(COMMAND ${MORLAN_GZIP} -9nkf ${PROJECT_BINARY_DIR}/package/changelog)
  install(FILES ${PROJECT_BINARY_DIR}/package/changelog.gz DESTINATION ${MORLAN_DOC_DIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION ${MORLAN_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morlan)
set(CPACK_PACKAGE_VENDOR "The Morlan authors")
set(CPACK_PACKAGE_CONTACT "${MORLAN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fluorescence-quenching analysis")
set(CPACK_PACKAGE_DESCRIPTION
  "Morlan fits quenching models to fluorescence decay curves and Stern-Volmer
data: thirteen models of dynamic, one-step, multi-step and two-site
quenching, with standard errors, intervals and model comparison.
morlan-batch runs the same analyses without a display.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Fonts are not libraries: the Greek letters and the Japanese texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic")
set(CPACK_STRIP_FILES ON)
include(CPack)
