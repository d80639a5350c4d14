# Libraries are folders: tolvix_folder_sources(<var> <folder>...) gathers the .cpp and .h files of
# each folder (not of its subfolders), so a new file needs no edit here. Programs list their files.
function(tolvix_folder_sources var)
  set(found "")
  foreach(folder ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
    list(APPEND found ${sources})
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()
