# cmake -DDIR=... -DMESSAGE=... -P require_folder.cmake: fails the build step with MESSAGE when
# the folder DIR is missing.
if(NOT IS_DIRECTORY "${DIR}")
  message(FATAL_ERROR "${MESSAGE}")
endif()
