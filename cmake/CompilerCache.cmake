# Compiles go through ccache when it is installed (scripts/install-deps brings it).
# Its keys leave out the checkout's folder: paths under the source tree are made
# relative (base_dir) and the working folder is not hashed (hash_dir off), so a
# clone in another folder reuses what an earlier checkout compiled.
option(QS_CCACHE "Compile through ccache when it is installed" ON)
if(NOT QS_CCACHE_BASEDIR)
  set(QS_CCACHE_BASEDIR ${CMAKE_SOURCE_DIR})
endif()
if(QS_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(QS_CCACHE_PROGRAM ccache)
  if(QS_CCACHE_PROGRAM)
    set(qs_launcher env "CCACHE_BASEDIR=${QS_CCACHE_BASEDIR}" CCACHE_NOHASHDIR=true ${QS_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${qs_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${qs_launcher})
  endif()
endif()
