# Fails when a source of the programs declares a thread_local object. On Windows the
# runtime may free a thread_local's storage before its destructor runs at the thread's
# exit, which corrupts the heap now and then; threads borrow from a ScratchPool instead.
file(GLOB_RECURSE sources "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h")
set(found "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" lines REGEX "^[^/]*thread_local")
  foreach(line IN LISTS lines)
    string(APPEND found "\n  ${source}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "thread_local in the sources (borrow from a ScratchPool instead):${found}")
endif()
