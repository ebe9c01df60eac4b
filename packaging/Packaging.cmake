# What `cmake --install` places, and the Debian package CPack builds from it
# (scripts/package.sh). Included from the top-level CMakeLists.txt once the
# targets exist.
include(GNUInstallDirs)

set(ZUVO_PACKAGE_NAME zuvo-config)
# Desktop entry, metainfo and icon share one reverse-DNS name, so that
# desktops tie the running window, the menu entry and the software centre
# entry together.
set(ZUVO_APP_ID com.tormelin.ZuvoConfig)
set(ZUVO_PACKAGE_MAINTAINER "Tormelin <support@tormelin.example>" CACHE STRING
    "Maintainer of the Debian package: Name <address>")
# The day PROJECT_VERSION was released: the package changelog, the metainfo
# and the manual pages show it, so builds of one version are alike.
set(ZUVO_RELEASE_DATE "Wed, 16 Dec 2026 00:00:00 +0000")

set(pkg_src ${CMAKE_CURRENT_LIST_DIR})
set(pkg_out ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${pkg_out})

# ---------------------------------------------------------------- module path
# libLinkPort.so and libSiteBookPg.so go to a private folder under the
# library folder. The programs reach it from their own folder, so a tree
# installed under any prefix (or DESTDIR) finds its own modules; the
# configured prefix's folder comes after, for a program copied elsewhere.
set(ZUVO_MODULE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/${PROJECT_NAME})
set(ZUVO_MODULE_DIR ${CMAKE_INSTALL_FULL_LIBDIR}/${PROJECT_NAME})
file(RELATIVE_PATH ZUVO_MODULE_DIR_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${ZUVO_MODULE_DIR})
target_compile_definitions(zuvo_os PRIVATE
  ZUVO_MODULE_DIR_FROM_BIN="${ZUVO_MODULE_DIR_FROM_BIN}"
  ZUVO_MODULE_DIR="${ZUVO_MODULE_DIR}")

# -------------------------------------------------------------- release date
string(REGEX MATCH "^[A-Za-z]+, ([0-9]+) ([A-Za-z]+) ([0-9]+)" _ "${ZUVO_RELEASE_DATE}")
set(release_day ${CMAKE_MATCH_1})
set(release_month_short ${CMAKE_MATCH_2})
set(release_year ${CMAKE_MATCH_3})
set(month_short Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(month_long January February March April May June July August September October November December)
list(FIND month_short ${release_month_short} month_index)
list(GET month_long ${month_index} release_month_long)
math(EXPR month_number "${month_index} + 1")
if(month_number LESS 10)
  set(month_number 0${month_number})
endif()
if(release_day LESS 10)
  set(release_day 0${release_day})
endif()
set(ZUVO_RELEASE_ISO_DATE ${release_year}-${month_number}-${release_day})
set(ZUVO_RELEASE_MONTH "${release_month_long} ${release_year}")

# --------------------------------------------------------------- programs
foreach(program zuvo-config zuvo-cli zuvo-sim)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
if(TARGET LinkPort)
  # Loaded with dlopen, never executed: no execute bits.
  install(TARGETS LinkPort LIBRARY DESTINATION ${ZUVO_MODULE_INSTALL_DIR}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
if(TARGET SiteBookPg)
  install(TARGETS SiteBookPg LIBRARY DESTINATION ${ZUVO_MODULE_INSTALL_DIR}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()

# Sanitizer and fuzz builds are never installed: they make none of the rest.
if(ZUVO_SANITIZE OR ZUVO_BUILD_FUZZ)
  return()
endif()

# ------------------------------------------------------ generated data files
configure_file(${pkg_src}/${ZUVO_APP_ID}.metainfo.xml ${pkg_out}/${ZUVO_APP_ID}.metainfo.xml @ONLY)
configure_file(${pkg_src}/debian/changelog.in ${pkg_out}/changelog @ONLY)

find_program(GZIP_PROGRAM gzip REQUIRED)
find_program(RSVG_CONVERT_PROGRAM rsvg-convert)
set(ZUVO_ICON_SIZES 16 22 24 32 48 64 128 256)

set(generated)
set(man_pages zuvo-cli zuvo-sim)
if(TARGET zuvo-config)
  list(APPEND man_pages zuvo-config)
endif()
file(MAKE_DIRECTORY ${pkg_out}/man)
foreach(page ${man_pages})
  configure_file(${pkg_src}/man/${page}.1.in ${pkg_out}/man/${page}.1 @ONLY)
  # -n: no name or time stamp in the archive, so builds are alike.
  add_custom_command(OUTPUT ${pkg_out}/man/${page}.1.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${pkg_out}/man/${page}.1 > ${pkg_out}/man/${page}.1.gz
    DEPENDS ${pkg_out}/man/${page}.1
    VERBATIM)
  list(APPEND generated ${pkg_out}/man/${page}.1.gz)
endforeach()
# The desktop program's manual (F1) as HTML, made from its manual page, so
# that both say the same. groff's html device is in Debian's groff package.
if(TARGET zuvo-config)
  find_program(GROFF_PROGRAM groff)
  set(groff_html FALSE)
  if(GROFF_PROGRAM)
    execute_process(COMMAND ${GROFF_PROGRAM} -man -Thtml INPUT_FILE /dev/null
                    RESULT_VARIABLE groff_result OUTPUT_QUIET ERROR_QUIET)
    if(groff_result EQUAL 0)
      set(groff_html TRUE)
    endif()
  endif()
  if(groff_html)
    # The release day as the page's date, so builds of one version are alike.
    execute_process(COMMAND date -u -d "${ZUVO_RELEASE_DATE}" +%s OUTPUT_VARIABLE release_epoch
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    add_custom_command(OUTPUT ${pkg_out}/zuvo-config.html
      COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${release_epoch}
              ${GROFF_PROGRAM} -man -Thtml -P-l ${pkg_out}/man/zuvo-config.1 > ${pkg_out}/zuvo-config.html
      DEPENDS ${pkg_out}/man/zuvo-config.1
      VERBATIM)
    list(APPEND generated ${pkg_out}/zuvo-config.html)
  else()
    message(STATUS "groff's html device not found: no HTML manual (scripts/setup.sh installs groff)")
  endif()
endif()
add_custom_command(OUTPUT ${pkg_out}/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9nc ${pkg_out}/changelog > ${pkg_out}/changelog.gz
  DEPENDS ${pkg_out}/changelog
  VERBATIM)
list(APPEND generated ${pkg_out}/changelog.gz)

if(RSVG_CONVERT_PROGRAM)
  foreach(size ${ZUVO_ICON_SIZES})
    set(png ${pkg_out}/icons/${size}x${size}/${ZUVO_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${pkg_out}/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT_PROGRAM} -w ${size} -h ${size} -o ${png} ${pkg_src}/icons/${ZUVO_APP_ID}.svg
      DEPENDS ${pkg_src}/icons/${ZUVO_APP_ID}.svg
      VERBATIM)
    list(APPEND generated ${png})
  endforeach()
else()
  message(STATUS "rsvg-convert not found: the PNG icons are left out (scripts/setup.sh installs librsvg2-bin)")
endif()
add_custom_target(zuvo_packaging_files ALL DEPENDS ${generated})
if(TARGET zuvo_gui_tests)
  # Their F1 test opens the manual made here.
  add_dependencies(zuvo_gui_tests zuvo_packaging_files)
endif()

# ------------------------------------------------------------ install rules
set(share ${CMAKE_INSTALL_DATAROOTDIR})
if(TARGET zuvo-config)
  install(FILES ${pkg_src}/${ZUVO_APP_ID}.desktop DESTINATION ${share}/applications)
  install(FILES ${pkg_out}/${ZUVO_APP_ID}.metainfo.xml DESTINATION ${share}/metainfo)
  install(FILES ${pkg_src}/icons/${ZUVO_APP_ID}.svg DESTINATION ${share}/icons/hicolor/scalable/apps)
  if(RSVG_CONVERT_PROGRAM)
    foreach(size ${ZUVO_ICON_SIZES})
      install(FILES ${pkg_out}/icons/${size}x${size}/${ZUVO_APP_ID}.png
              DESTINATION ${share}/icons/hicolor/${size}x${size}/apps)
    endforeach()
  endif()
endif()
install(FILES ${pkg_src}/zuvo-config.xml DESTINATION ${share}/mime/packages)
install(FILES ${pkg_src}/completion/zuvo-cli DESTINATION ${share}/bash-completion/completions)
foreach(page ${man_pages})
  install(FILES ${pkg_out}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
set(doc_dir ${share}/doc/${ZUVO_PACKAGE_NAME})
install(FILES ${pkg_src}/debian/copyright ${pkg_out}/changelog.gz DESTINATION ${doc_dir})
if(TARGET zuvo-config AND groff_html)
  install(FILES ${pkg_out}/zuvo-config.html DESTINATION ${doc_dir})
endif()

# -------------------------------------------------------------------- CPack
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZUVO_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR Tormelin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ZUVO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration tool for ZUVO wireless alarm receivers")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${pkg_src}/debian/description.txt)
# A Debian package lives under /usr; scripts/package.sh configures that
# prefix, so the folders compiled in and named in the manual pages agree.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(STATUS "CMAKE_INSTALL_PREFIX is not /usr: build the package with scripts/package.sh")
endif()
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZUVO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET zuvo-config)
  # The desktop program cannot start without a platform plugin, which the
  # Qt libraries only recommend.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
include(CPack)
