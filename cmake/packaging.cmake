# Install rules and the release packages of the engine.
#
# Linux: `cmake --install` puts pbrain-orin in bin/ and the README and licence in
# share/doc/orin/; the tarball holds that tree in one top folder, orin-<version>-linux-x86_64/.
# Windows: a manager is given the .exe itself and a tournament takes a zip with it at the
# root, so everything installs flat and the zip has no top folder.
if(WIN32)
  set(orin_bin_dir .)
  set(orin_doc_dir .)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(orin_package_system windows-x64)
  else()
    set(orin_package_system windows-x86)
  endif()
  set(orin_package_generator ZIP)
else()
  include(GNUInstallDirs)
  set(orin_bin_dir ${CMAKE_INSTALL_BINDIR})
  set(orin_doc_dir ${CMAKE_INSTALL_DOCDIR})
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" orin_package_system)
  set(orin_package_generator TGZ)
endif()

install(TARGETS pbrain-orin RUNTIME DESTINATION ${orin_bin_dir})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${orin_doc_dir})

set(CPACK_GENERATOR ${orin_package_generator})
set(CPACK_PACKAGE_NAME orin)
set(CPACK_PACKAGE_VENDOR "The Orin authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Orin, a Gomoku engine for gomoku managers")
set(CPACK_PACKAGE_FILE_NAME orin-${PROJECT_VERSION}-${orin_package_system})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
include(CPack)
