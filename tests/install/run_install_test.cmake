# Installs the build into a fresh prefix, then checks the installed program's folder:
#   cmake -DBUILD_DIR=... -DPREFIX=... -DPROBE=... -DPHOTO=... -DPROGRAM_DIR=lib/corvantis
#         -DMODULE=corvantis_vision.so -P run_install_test.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --component Unspecified
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${result}")
endif()
set(folder ${PREFIX}/${PROGRAM_DIR})
foreach(file corvantis corvantis-batch ${MODULE} haarcascade_frontalface_alt.xml banner.jpg usage.jpg
             corvantis.png button_batch.png selfie_segmentation.onnx selfie_segmentation.LICENSE
             selfie_segmentation.NOTICE)
  if(NOT EXISTS ${folder}/${file})
    message(FATAL_ERROR "not installed: ${folder}/${file}")
  endif()
endforeach()
foreach(file bin/corvantis bin/corvantis-batch share/applications/corvantis.desktop share/icons/hicolor/64x64/apps/corvantis.png)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${PREFIX}/${file}")
  endif()
endforeach()

# The probe runs from the installed folder, so it looks there for everything, as the program does.
file(COPY ${PROBE} DESTINATION ${folder})
get_filename_component(probe_name ${PROBE} NAME)
set(ENV{QT_QPA_PLATFORM} offscreen)
# What the programs keep in the temporary folder stays in the test's prefix.
file(MAKE_DIRECTORY ${PREFIX}/temp)
set(ENV{TMPDIR} ${PREFIX}/temp)
execute_process(COMMAND ${folder}/${probe_name} ${PHOTO} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "probe failed (${result}): ${out} ${err}")
endif()
file(REMOVE ${folder}/${probe_name})

# The installed batch program, through its link in bin/, finds the detector beside itself: the
# photo gets its line in a report (saved or refused), not "nothing could be done".
file(REMOVE_RECURSE ${PREFIX}/batch-out)
execute_process(COMMAND ${PREFIX}/bin/corvantis-batch --quiet --out ${PREFIX}/batch-out ${PHOTO}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT (result EQUAL 0 OR result EQUAL 1) OR NOT EXISTS "${PREFIX}/batch-out/报告.html")
  message(FATAL_ERROR "the installed batch program failed (${result}): ${out} ${err}")
endif()
message("installed batch program: ${out}")

# The installed program itself, started through its link in bin/, stays up until it is stopped.
execute_process(COMMAND timeout 3 ${PREFIX}/bin/corvantis RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(NOT result EQUAL 124)
  message(FATAL_ERROR "the installed program ended by itself (${result}) instead of showing its window")
endif()
message("installed program started and kept running")
