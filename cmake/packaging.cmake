# Installation and the Debian package (cmake --build build --target package).
#
# The programs go to bin/, the default grid and the examples to share/tsunami/ (where
# the programs look for the grid when none is named: ../share/tsunami beside bin/), man
# pages made from each program's --help by help2man to share/man/man1/, and a desktop
# entry to share/applications/.

include(GNUInstallDirs)

set(tsunami_programs tsunami_gui tsunami_batch tsunami_grid tsunami_batch_mpi tsunami_forecast tsunami_forecast_mpi)
set(tsunami_installed)
foreach(program IN LISTS tsunami_programs)
  if(TARGET ${program})
    list(APPEND tsunami_installed ${program})
  endif()
endforeach()
install(TARGETS ${tsunami_installed} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/tsunami_data.bin DESTINATION ${CMAKE_INSTALL_DATADIR}/tsunami)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/examples ${PROJECT_SOURCE_DIR}/data/gauges ${PROJECT_SOURCE_DIR}/data/dart
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tsunami)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tsunami-gui.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# Man pages, one a program, from its --help (needs no display: --help prints and exits),
# compressed as Debian keeps them.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(tsunami_man_pages)
  set(man_name_tsunami_gui "desktop tsunami propagation simulator for the seas around Japan and Korea")
  set(man_name_tsunami_batch "run tsunami scenarios without a window and write their result files")
  set(man_name_tsunami_grid "build a tsunami_data.bin grid from bathymetry and coastline data")
  set(man_name_tsunami_batch_mpi "run an ensemble of tsunami scenarios over the ranks of an MPI job")
  set(man_name_tsunami_forecast "build a unit-source database, forecast earthquakes from it, invert buoy records")
  set(man_name_tsunami_forecast_mpi "build a unit-source database over the ranks of an MPI job")
  foreach(program IN LISTS tsunami_installed)
    set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
                       COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                               ${HELP2MAN} --no-info --no-discard-stderr --version-string=${PROJECT_VERSION}
                               --name=${man_name_${program}} --output=${page} $<TARGET_FILE:${program}>
                       COMMAND gzip -n -9 -f ${page}
                       DEPENDS ${program}
                       COMMENT "Man page of ${program}")
    list(APPEND tsunami_man_pages ${page}.gz)
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${tsunami_man_pages})
  install(FILES ${tsunami_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tsunami-sim)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tsunami simulator developers <tsunami-sim@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tsunami propagation simulator for the seas around Japan and Korea")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The shared libraries the programs link (Qt, NetCDF, GDAL, MPI ...) as dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
