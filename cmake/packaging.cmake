# Installation (cmake --install) and packages (cpack).
#
#   bin/                     tunepack, sngdump, sng2mid, sngdisk (.exe on Windows)
#   share/man/man1/          tunepack.1, sngdump.1, sng2mid.1, sngdisk.1
#   share/doc/tunepack/      README.md, LICENSE
#   share/bash-completion/completions/
#                            tunepack, sngdump, sng2mid, sngdisk (not on Windows)
#
# cpack makes a .tar.gz of that tree on Linux and other Unix systems, and a
# .zip for the Windows build. Included at the end of the top-level
# CMakeLists.txt, when every program target is known.

include(GNUInstallDirs)

foreach(program tunepack sngdump sng2mid sngdisk)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    if(NOT WIN32)
      # One script completes every program; bash-completion loads it by the
      # program's name.
      install(FILES ${PROJECT_SOURCE_DIR}/completion/tunepack.bash
              DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
    endif()
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME tunepack)
set(CPACK_PACKAGE_VENDOR "the tunepack developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "MIDI file to KORG-i3 song converter")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_STRIP_FILES ON)
# The archive and cpack's work tree (_CPack_Packages) go into the build
# tree, wherever cpack is run from.
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
include(CPack)
