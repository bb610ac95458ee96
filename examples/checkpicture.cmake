# Fails when examples/example.png does not have the size of the picture that
# sngdump draws of the converted example today: the committed picture was
# drawn before the picture's layout changed. (The pixels themselves depend on
# the renderer's version, so they are not compared.)
# EMULATOR runs the programs in a cross build (wine for the Windows build);
# it is empty otherwise.
execute_process(COMMAND ${EMULATOR} ${TUNEPACK} --quiet ${EXAMPLE} ${WORK}/example-picture.sng RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tunepack failed (${status})")
endif()
execute_process(COMMAND ${EMULATOR} ${SNGDUMP} --svg ${WORK}/example-picture.sng
                OUTPUT_VARIABLE svg RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "sngdump --svg failed (${status})")
endif()
if(NOT svg MATCHES "<svg [^>]* width=\"([0-9]+)(\\.[0-9]+)?\" height=\"([0-9]+)\"")
  message(FATAL_ERROR "no width and height in the picture")
endif()
set(width ${CMAKE_MATCH_1})
set(fraction "${CMAKE_MATCH_2}")
set(height ${CMAKE_MATCH_3})

# A PNG's width and height are the big-endian words at bytes 16 and 20.
file(READ ${COMMITTED} header LIMIT 24 HEX)
string(SUBSTRING "${header}" 0 16 signature)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "${COMMITTED} is not a PNG file")
endif()
string(SUBSTRING "${header}" 32 8 pngwidth)
string(SUBSTRING "${header}" 40 8 pngheight)
math(EXPR pngwidth "0x${pngwidth}")
math(EXPR pngheight "0x${pngheight}")

# A width with a fraction of a pixel becomes the next whole pixel.
if(fraction)
  math(EXPR width "${width} + 1")
endif()
if(NOT pngwidth EQUAL width OR NOT pngheight EQUAL height)
  message(FATAL_ERROR "${COMMITTED} is ${pngwidth} x ${pngheight} pixels, the example's picture "
                      "${width} x ${height}; build the target regenerate-picture and commit the new file")
endif()
