# Installation: the shared library with its soname, the exported headers under include/quindle64/, the
# CMake package Quindle64::Quindle64, the pkg-config file quindle64.pc, the command-line hosts, the files
# the library loads from beside itself and the engines folder; and the Debian package (cpack -G DEB).
#
# Installed layout, relative to the prefix (every path in the installed files is relative, so the tree
# may be moved as a whole):
#   LIBDIR/libQuindle64.so.0.1.0, .so.0, .so
#   LIBDIR/VORNOcr64.dll, LIBDIR/UsbCam.dll  loaded by the library from its own folder (as is a program
#                                             the build puts beside the library)
#   LIBDIR/quindle64/engines/                 the OCR folder: "tesseract.exe" and the engine stand-ins
#   LIBDIR/quindle64/quindle_*                the command-line hosts, with "engines/" beside them as in
#                                             the build tree (a host finds its engines folder beside
#                                             itself); BINDIR holds a relative link to each
#   LIBDIR/quindle64/templates/               the template files of quindle_readcard: Cards.dat (general
#                                             cards) and DVLA.dat (vehicle documents)
#   INCLUDEDIR/quindle64/                     the exported headers
#   LIBDIR/cmake/Quindle64/, LIBDIR/pkgconfig/quindle64.pc
#   DATAROOTDIR/doc/quindle64/copyright
# Nothing of tests/, bench/ or OpenCV is installed, nor the developer programs of tools/ (the sheet
# makers, the source generators).
#
# Included at the end of the top-level CMakeLists.txt, once every target is defined: the hosts, the
# engines and what lies beside the library are found among the targets by where the build puts them, so
# a new host in tools/ or a new stand-in built into the engines folder is installed without a change here.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QUINDLE_INSTALL_PKGLIBDIR ${CMAKE_INSTALL_LIBDIR}/quindle64)
set(QUINDLE_INSTALL_ENGINESDIR ${QUINDLE_INSTALL_PKGLIBDIR}/engines)
set(QUINDLE_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/quindle64)
set(QUINDLE_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quindle64)

# ---- Targets of the build, by role

function(quindle_directory_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        quindle_directory_targets(${sub} sub_targets)
        list(APPEND targets ${sub_targets})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Engines: what the build puts into the engines folder. Beside the library: the modules and programs
# the build puts beside libQuindle64.so (the USB camera driver's stand-in; a program the library starts
# from its own folder), and the VORN library, which the build copies there. Hosts: the programs the
# top-level CMakeLists.txt marks QUINDLE_HOST (tools/quindle_*.cpp); the other programs of tools/ are
# developer tools and are not installed.
quindle_directory_targets(${CMAKE_SOURCE_DIR} QUINDLE_ALL_TARGETS)
set(QUINDLE_HOST_TARGETS)
set(QUINDLE_ENGINE_TARGETS)
set(QUINDLE_BESIDE_LIBRARY_TARGETS VornStandIn)
foreach(target ${QUINDLE_ALL_TARGETS})
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH rel_dir ${CMAKE_SOURCE_DIR} ${dir})
    if(NOT type MATCHES "^(EXECUTABLE|MODULE_LIBRARY)$" OR rel_dir MATCHES "^(tests|bench)(/|$)")
        continue()
    endif()
    get_target_property(runtime_dir ${target} RUNTIME_OUTPUT_DIRECTORY)
    get_target_property(library_dir ${target} LIBRARY_OUTPUT_DIRECTORY)
    get_target_property(is_host ${target} QUINDLE_HOST)
    if(runtime_dir STREQUAL QUINDLE_ENGINES_DIR OR library_dir STREQUAL QUINDLE_ENGINES_DIR)
        list(APPEND QUINDLE_ENGINE_TARGETS ${target})
    elseif(is_host)
        list(APPEND QUINDLE_HOST_TARGETS ${target})
    elseif(runtime_dir STREQUAL CMAKE_BINARY_DIR OR library_dir STREQUAL CMAKE_BINARY_DIR)
        list(APPEND QUINDLE_BESIDE_LIBRARY_TARGETS ${target})
    endif()
endforeach()
list(REMOVE_DUPLICATES QUINDLE_BESIDE_LIBRARY_TARGETS)

# ---- The library and the files it loads

install(TARGETS Quindle64 EXPORT Quindle64Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${QUINDLE_INSTALL_INCLUDEDIR})
install(TARGETS ${QUINDLE_BESIDE_LIBRARY_TARGETS}
    RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS ${QUINDLE_ENGINE_TARGETS}
    RUNTIME DESTINATION ${QUINDLE_INSTALL_ENGINESDIR}
    LIBRARY DESTINATION ${QUINDLE_INSTALL_ENGINESDIR})
# The template files, which quindle_readcard reads from "templates/" beside itself.
install(FILES ${QUINDLE_TEMPLATE_FILES} DESTINATION ${QUINDLE_INSTALL_PKGLIBDIR}/templates)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quindle64)

# ---- The command-line hosts

# The hosts find the library relative to their own folder, wherever the tree is installed.
file(RELATIVE_PATH QUINDLE_HOST_TO_LIBDIR /${QUINDLE_INSTALL_PKGLIBDIR} /${CMAKE_INSTALL_LIBDIR})
set(QUINDLE_LINK_DIR ${CMAKE_BINARY_DIR}/install_links)
file(REMOVE_RECURSE ${QUINDLE_LINK_DIR})
file(MAKE_DIRECTORY ${QUINDLE_LINK_DIR})
foreach(host ${QUINDLE_HOST_TARGETS})
    set_property(TARGET ${host} PROPERTY INSTALL_RPATH "$ORIGIN/${QUINDLE_HOST_TO_LIBDIR}")
    install(TARGETS ${host} RUNTIME DESTINATION ${QUINDLE_INSTALL_PKGLIBDIR})
    get_target_property(host_name ${host} OUTPUT_NAME)
    if(NOT host_name)
        set(host_name ${host})
    endif()
    file(RELATIVE_PATH link_target /${CMAKE_INSTALL_BINDIR} /${QUINDLE_INSTALL_PKGLIBDIR}/${host_name})
    file(CREATE_LINK ${link_target} ${QUINDLE_LINK_DIR}/${host_name} SYMBOLIC)
    install(FILES ${QUINDLE_LINK_DIR}/${host_name} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

# ---- Headers

# The exported interface is include/ and only include/: its headers go flat into include/quindle64/,
# where every include among them resolves with -I<prefix>/include/quindle64 alone.
file(GLOB QUINDLE_PUBLIC_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/include/*.h)
install(FILES ${QUINDLE_PUBLIC_HEADERS} DESTINATION ${QUINDLE_INSTALL_INCLUDEDIR})

# ---- CMake package and pkg-config file

# The exported headers are C++20; a host linking the target compiles with at least that.
target_compile_features(Quindle64 INTERFACE cxx_std_20)
install(EXPORT Quindle64Targets NAMESPACE Quindle64:: DESTINATION ${QUINDLE_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/Quindle64Config.cmake.in
    ${CMAKE_BINARY_DIR}/Quindle64Config.cmake
    INSTALL_DESTINATION ${QUINDLE_INSTALL_CMAKEDIR}
    PATH_VARS QUINDLE_INSTALL_ENGINESDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/Quindle64ConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/Quindle64Config.cmake ${CMAKE_BINARY_DIR}/Quindle64ConfigVersion.cmake
    DESTINATION ${QUINDLE_INSTALL_CMAKEDIR})

# The prefix is given relative to the file's own folder, so the file stays right wherever the tree is
# installed (cmake --install --prefix, the Debian package).
file(RELATIVE_PATH QUINDLE_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" QUINDLE_PC_TO_PREFIX "${QUINDLE_PC_TO_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/quindle64.pc.in ${CMAKE_BINARY_DIR}/quindle64.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/quindle64.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# ---- Debian package

set(CPACK_PACKAGE_NAME quindle64)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Document-imaging library: identity cards and documents straightened, segmented, identified and read")
set(CPACK_PACKAGE_CONTACT "Quindle64 developers <quindle64@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# Leptonica and libtesseract come from the libraries the files link (dpkg-shlibdeps); the models
# Tesseract reads at run time are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_LIBDIR})
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tesseract-ocr-eng, tesseract-ocr-heb")
# The maintainer scripts: the linker's cache after install and removal (as CPack's own scripts do), and
# on purge postrm removes what was written at run time into the package's own folder, so that nothing
# of the package stays behind.
foreach(script postinst postrm)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/${script}.in ${CMAKE_BINARY_DIR}/debian/${script} @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/postinst ${CMAKE_BINARY_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

if(QUINDLE_BUILD_TESTS AND NOT QUINDLE_SANITIZE)
    add_subdirectory(${CMAKE_SOURCE_DIR}/tests/install ${CMAKE_BINARY_DIR}/tests/install)
endif()
