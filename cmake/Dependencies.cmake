# Third-party libraries. Debian ships OpenCV's modules without its CMake package, so the
# modules are looked up one by one when no package config is found (vcpkg has one).
find_package(JPEG REQUIRED)

find_package(OpenCV 4 QUIET CONFIG COMPONENTS core imgproc objdetect imgcodecs)
if(OpenCV_FOUND)
  add_library(corvantis_opencv INTERFACE)
  target_link_libraries(corvantis_opencv INTERFACE ${OpenCV_LIBS})
else()
  find_path(CORVANTIS_OPENCV_INCLUDE opencv2/objdetect.hpp PATH_SUFFIXES opencv4 REQUIRED)
  add_library(corvantis_opencv INTERFACE)
  target_include_directories(corvantis_opencv SYSTEM INTERFACE ${CORVANTIS_OPENCV_INCLUDE})
  foreach(module objdetect imgcodecs imgproc core)
    find_library(CORVANTIS_OPENCV_${module} opencv_${module} REQUIRED)
    target_link_libraries(corvantis_opencv INTERFACE ${CORVANTIS_OPENCV_${module}})
  endforeach()
endif()

# The frontal-face cascade from OpenCV's data files; copied beside every program that detects.
find_file(CORVANTIS_CASCADE_FILE haarcascade_frontalface_alt.xml
  PATHS /usr/share/opencv4/haarcascades /usr/share/opencv/haarcascades
        ${OpenCV_DIR}/../../share/opencv4/haarcascades ${OpenCV_DIR}/haarcascades
  DOC "OpenCV's haarcascade_frontalface_alt.xml")
if(NOT CORVANTIS_CASCADE_FILE)
  message(FATAL_ERROR "haarcascade_frontalface_alt.xml not found: install OpenCV's data files "
                      "(Debian: opencv-data) or set CORVANTIS_CASCADE_FILE")
endif()
set(CORVANTIS_CASCADE_NAME haarcascade_frontalface_alt.xml)
configure_file(${CORVANTIS_CASCADE_FILE} ${CMAKE_BINARY_DIR}/bin/${CORVANTIS_CASCADE_NAME} COPYONLY)

if(CORVANTIS_BUILD_APP OR CORVANTIS_BUILD_TESTS)
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
endif()
if(CORVANTIS_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(CORVANTIS_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
