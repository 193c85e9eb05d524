# The fuzz build's FreeImage::FreeImage: Debian's source package of the
# installed libfreeimage3 (the same version and patches), compiled in the
# build folder with the instrumentation of the rest of the fuzz build, so that
# the sanitizers see FreeImage's own reads and writes and libFuzzer its
# branches. The libraries its plugins call (libjpeg-turbo, libpng, libtiff,
# OpenJPEG, OpenEXR, LibRaw, libwebp, jxrlib, zlib) stay the system's,
# uninstrumented, as in Debian's build. Needs a deb-src entry and the source
# package's build dependencies: `bash scripts/setup.sh fuzz` sets both up.

execute_process(COMMAND dpkg-query -W -f=\${Version} libfreeimage3
  OUTPUT_VARIABLE freeimage_version RESULT_VARIABLE status ERROR_QUIET)
if(status OR freeimage_version STREQUAL "")
  message(FATAL_ERROR "VIREO_FUZZ_FREEIMAGE: libfreeimage3 is not installed; its version names the source to build")
endif()
# 3.18.0+ds2-9+deb12u1 unpacks to freeimage-3.18.0+ds2.
string(REGEX REPLACE "^[0-9]+:" "" freeimage_upstream "${freeimage_version}")
string(REGEX REPLACE "-[^-]+$" "" freeimage_upstream "${freeimage_upstream}")

# -w: FreeImage's own warnings are not ours to mend.
set(freeimage_flags -O1 -g -fPIC -fsanitize=fuzzer-no-link -w)
if(VIREO_SANITIZE)
  # FreeImage reads misaligned words and overflows ints in every PSD, RLE
  # Targa, plain PBM and uncompressed SGI file: the undefined behaviour it
  # shows is reported once a place and the run goes on; a bad access ends it.
  list(APPEND freeimage_flags -fsanitize=address,undefined -fsanitize-recover=undefined -fno-omit-frame-pointer)
endif()
list(JOIN freeimage_flags " " freeimage_flags)
set(freeimage_top ${CMAKE_BINARY_DIR}/freeimage-instrumented)
set(freeimage_source ${freeimage_top}/freeimage-${freeimage_upstream})
set(freeimage_library ${freeimage_source}/libfreeimage.a)
# Another version or other flags start again from a fresh source tree, so
# that no object keeps the old ones.
set(freeimage_recipe "${freeimage_version} ${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER} ${freeimage_flags}")
set(freeimage_previous "")
if(EXISTS ${freeimage_top}/recipe.txt)
  file(READ ${freeimage_top}/recipe.txt freeimage_previous)
endif()
if(NOT freeimage_previous STREQUAL freeimage_recipe OR NOT EXISTS ${freeimage_source}/Makefile.srcs)
  file(REMOVE_RECURSE ${freeimage_top})
  file(MAKE_DIRECTORY ${freeimage_top})
  message(STATUS "Fetching FreeImage ${freeimage_version} from Debian's source packages")
  execute_process(COMMAND apt-get source -q freeimage=${freeimage_version}
    WORKING_DIRECTORY ${freeimage_top} RESULT_VARIABLE status
    OUTPUT_FILE ${freeimage_top}/fetch.log ERROR_FILE ${freeimage_top}/fetch.log)
  if(status OR NOT EXISTS ${freeimage_source}/gensrclist.sh)
    message(FATAL_ERROR "VIREO_FUZZ_FREEIMAGE: apt-get source freeimage=${freeimage_version} failed "
      "(${freeimage_top}/fetch.log); it needs a deb-src entry for this release: bash scripts/setup.sh fuzz adds one")
  endif()
  # Debian's own preparation (debian/rules): the list of sources left after
  # the bundled libraries were taken out, and Unix line ends.
  execute_process(COMMAND sh gensrclist.sh WORKING_DIRECTORY ${freeimage_source} RESULT_VARIABLE status)
  if(NOT status)
    execute_process(COMMAND make -s -f Makefile.gnu dos2unix WORKING_DIRECTORY ${freeimage_source}
      RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(status)
    message(FATAL_ERROR "VIREO_FUZZ_FREEIMAGE: preparing ${freeimage_source} failed (needs dos2unix)")
  endif()
  file(WRITE ${freeimage_top}/recipe.txt "${freeimage_recipe}")
endif()
# The public header alone: the source folder holds FreeImage's private ones.
file(COPY ${freeimage_source}/Source/FreeImage.h DESTINATION ${freeimage_top}/include)

cmake_host_system_information(RESULT freeimage_jobs QUERY NUMBER_OF_LOGICAL_CORES)
add_custom_command(OUTPUT ${freeimage_library}
  # -l: a busy machine gets fewer jobs.
  COMMAND make -s -f Makefile.gnu -j${freeimage_jobs} -l${freeimage_jobs} libfreeimage.a
    CC=${CMAKE_C_COMPILER} CXX=${CMAKE_CXX_COMPILER} CFLAGS=${freeimage_flags} CXXFLAGS=${freeimage_flags}
  WORKING_DIRECTORY ${freeimage_source}
  COMMENT "Compiling FreeImage ${freeimage_version} with the fuzz build's instrumentation"
  USES_TERMINAL VERBATIM)
add_custom_target(freeimage_instrumented DEPENDS ${freeimage_library})

pkg_check_modules(FREEIMAGE_DEPS REQUIRED IMPORTED_TARGET libjpeg libopenjp2 libpng libtiff-4 libwebpmux OpenEXR zlib)
find_library(JXRGLUE_LIBRARY jxrglue REQUIRED)
add_library(FreeImage::FreeImage STATIC IMPORTED)
# Debian's build links LibRaw's plain library; the program loads the
# thread-safe one, which the system's FreeImage then binds to as well.
set_target_properties(FreeImage::FreeImage PROPERTIES
  IMPORTED_LOCATION ${freeimage_library}
  INTERFACE_INCLUDE_DIRECTORIES ${freeimage_top}/include
  INTERFACE_LINK_LIBRARIES "PkgConfig::FREEIMAGE_DEPS;${JXRGLUE_LIBRARY};PkgConfig::LIBRAW")
add_dependencies(FreeImage::FreeImage freeimage_instrumented)
message(STATUS "FreeImage ${freeimage_version}: compiled from its source package with ${freeimage_flags}")
