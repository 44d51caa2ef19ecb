# tsan-tests: what the tests labelled tsan run, and nothing else, so that the
# ThreadSanitizer build (make test-tsan) compiles neither the program nor the
# tests that never run under it. Every test of the SDK is labelled tsan, so every
# target of its folders is taken; of the back end's, those qs_test labels tsan.
function(qs_targets_under dir out)
  set(found "")
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    qs_targets_under(${subdir} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

qs_targets_under(${CMAKE_SOURCE_DIR}/SDK qs_sdk_targets)
get_property(qs_backend_tsan GLOBAL PROPERTY QS_TSAN_TARGETS)
add_custom_target(tsan-tests)
add_dependencies(tsan-tests ${qs_sdk_targets} ${qs_backend_tsan})
