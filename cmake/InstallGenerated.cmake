# Copies files a build generated (FROM, matching PATTERN) into the data tree (TO), writing only the
# files that differ: builds of one tree that run at once then never rewrite a file that a running
# server or test reads.
file(MAKE_DIRECTORY "${TO}")
file(GLOB generated "${FROM}/${PATTERN}")
foreach(file IN LISTS generated)
  get_filename_component(name "${file}" NAME)
  file(COPY_FILE "${file}" "${TO}/${name}" ONLY_IF_DIFFERENT)
endforeach()
