# Copies a build's compiled scripts (FROM) into the data tree's compiled-scripts folder (TO),
# writing only the files that differ: builds of one tree that run at once then never rewrite a
# file that a running server or test reads.
file(MAKE_DIRECTORY "${TO}")
file(GLOB compiled "${FROM}/*.scb")
foreach(file IN LISTS compiled)
  get_filename_component(name "${file}" NAME)
  file(COPY_FILE "${file}" "${TO}/${name}" ONLY_IF_DIFFERENT)
endforeach()
