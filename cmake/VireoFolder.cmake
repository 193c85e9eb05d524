# vireo_folder_library(<target> [DEPS <targets...>] [UNITY_SKIP <file names...>])
# Builds every .cpp below the calling folder into one static library. Files
# ending in _avx2.cpp are compiled with AVX2 enabled (and only those), so the
# rest of the program still runs on processors without it; they and the
# _sse2.cpp files are built for x86 processors only, and elsewhere
# TL_NO_X86_KERNELS lets the plain kernels stand in for them. A folder that has
# no sources yet becomes an interface library so that dependants still link.
# PRECOMPILE_HEADERS precompiles the Qt and standard headers most sources
# include (build time); a folder library that depends on that one reuses them.
# FreeImage and LibRaw stay out: they never meet in one translation unit.
# The SSE2 and AVX2 kernels are x86 code; the build's target processor decides.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
  set(VIREO_X86_KERNELS ON)
else()
  set(VIREO_X86_KERNELS OFF)
  message(STATUS "Processor ${CMAKE_SYSTEM_PROCESSOR}: the SSE2 and AVX2 kernels are left out, the plain ones serve")
endif()
set(VIREO_LIBRARY_PCH
  <QString> <QStringList> <QList> <QVector> <QMap> <QHash> <QObject> <QPointer> <QTimer>
  <QFile> <QFileInfo> <QDir> <QImage> <QPainter> <QWidget> <QJsonDocument> <QJsonObject>
  <QJsonArray> <algorithm> <cmath> <cstdint> <cstring> <functional> <memory> <string> <vector>)
function(vireo_folder_library target)
  cmake_parse_arguments(ARG "PRECOMPILE_HEADERS" "" "DEPS;UNITY_SKIP" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.hpp)
  if(NOT VIREO_X86_KERNELS)
    list(FILTER sources EXCLUDE REGEX "_(avx2|sse2)\\.cpp$")
  endif()
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    target_compile_options(${target} PRIVATE -Wno-unused-parameter)
    if(NOT VIREO_X86_KERNELS)
      target_compile_definitions(${target} PRIVATE TL_NO_X86_KERNELS)
    endif()
    foreach(src ${sources})
      if(src MATCHES "_avx2\\.cpp$")
        set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma")
      elseif(src MATCHES "_sse2\\.cpp$")
        set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-msse2")
      endif()
      if(src MATCHES "_(avx2|sse2)\\.cpp$")
        set_source_files_properties(${src} PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
      # LibRaw's headers must not meet FreeImage.h, and X11's macros break
      # Qt's headers: such sources are compiled on their own.
      file(STRINGS ${src} own_includes REGEX "#include.*(raw_datastream\\.h|libraw|X11/)")
      get_filename_component(src_name ${src} NAME)
      if(own_includes OR src_name IN_LIST ARG_UNITY_SKIP)
        set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
    # With VIREO_UNITY_BUILD the sources are compiled together, eight to a
    # batch (build time).
    set_target_properties(${target} PROPERTIES UNITY_BUILD ${VIREO_BATCHED} UNITY_BUILD_BATCH_SIZE 8)
    get_property(pch_target GLOBAL PROPERTY vireo_pch_target)
    if(ARG_PRECOMPILE_HEADERS)
      target_precompile_headers(${target} PRIVATE ${VIREO_LIBRARY_PCH})
      set_property(GLOBAL PROPERTY vireo_pch_target ${target})
    elseif(pch_target AND pch_target IN_LIST ARG_DEPS)
      target_precompile_headers(${target} REUSE_FROM ${pch_target})
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()
