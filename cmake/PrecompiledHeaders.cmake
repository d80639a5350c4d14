# Precompiled headers: a large part of a file's compile time here is parsing Qt's, QCoro's and the
# standard library's headers, the same ones in every file (2-2.5 s of each file's 3-25 s). One target,
# tolvix_precompiled, compiled with the flags every target of the project shares (those of the
# platform library's users), precompiles them once and every other target uses its header, so they
# are parsed once in a build instead of once a file. Only outside headers are in it: editing the
# project's own headers never rebuilds it. GCC passes over a precompiled header that does not fit a
# file's flags and reads the headers as usual: slower, never wrong (-Winvalid-pch says so).
# TOLVIX_PRECOMPILE=OFF turns it off.
#
# QtTest is not in it: its headers test the suite's own QT_TESTCASE_BUILDDIR, which differs by folder.
# A file that includes GLib's headers itself (or GStreamer's) is compiled without it: GLib
# names struct fields "signals", which Qt's keywords turn into "public" once Qt comes first.

option(TOLVIX_PRECOMPILE "Precompile the outside headers every file includes" ON)

set(tolvix_pch_headers
  <QObject> <QString> <QStringList> <QByteArray> <QVariant> <QVariantMap> <QVariantList> <QList>
  <QHash> <QSet> <QPointer> <QDateTime> <QUrl> <QFile> <QDir> <QTimer> <QCoreApplication>
  <QJsonObject> <QJsonArray> <QJsonDocument> <QRegularExpression>
  <QtQml/qqmlregistration.h> <QQmlEngine> <QQmlComponent> <QJSValue> <QQuickItem> <QQuickWindow>
  <QColor> <QImage> <QPainter> <QAbstractListModel> <QGuiApplication>
  <qcoro/qcorotask.h>
  <algorithm> <atomic> <chrono> <functional> <map> <memory> <mutex> <optional> <utility> <vector>)

# Every target below `directory` that compiles C++ of its own.
function(tolvix_compiled_targets directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  set(found "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(sources ${target} SOURCES)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY)$" AND sources MATCHES "\\.cpp")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    tolvix_compiled_targets(${subdirectory} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The target's own source files that include GLib's headers (directly or through GStreamer's).
function(tolvix_files_including_glib target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(found "")
  foreach(source ${sources})
    if(NOT source MATCHES "\\.cpp$" OR source MATCHES "^\\$<")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${source})
      set(source ${source_dir}/${source})
    endif()
    if(EXISTS ${source})
      file(STRINGS ${source} glib_includes REGEX "^#include <(gst|glib|gio)[/.]")
      if(glib_includes)
        list(APPEND found ${source})
      endif()
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Call once, after every target is defined.
function(tolvix_precompile_headers)
  if(NOT TOLVIX_PRECOMPILE)
    return()
  endif()
  tolvix_compiled_targets(${CMAKE_SOURCE_DIR} targets)
  add_library(tolvix_precompiled OBJECT ${CMAKE_SOURCE_DIR}/cmake/precompiled.cpp)
  # The platform library's public requirements (its users' flags), without depending on it.
  get_target_property(platform_interface tolvix_platform INTERFACE_LINK_LIBRARIES)
  target_link_libraries(tolvix_precompiled PRIVATE ${platform_interface})
  set_target_properties(tolvix_precompiled PROPERTIES AUTOMOC OFF)
  # GStreamer's users compile with -pthread (_REENTRANT, which the standard headers test): all do,
  # so that one header fits them all; it changes nothing else.
  target_compile_options(tolvix_precompiled PRIVATE -pthread)
  target_precompile_headers(tolvix_precompiled PRIVATE ${tolvix_pch_headers})
  foreach(target ${targets})
    target_precompile_headers(${target} REUSE_FROM tolvix_precompiled)
    target_compile_options(${target} PRIVATE -pthread -Winvalid-pch)
    tolvix_files_including_glib(${target} glib_files)
    if(glib_files)
      set_source_files_properties(${glib_files} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()
