# cmake -DOGGENC=PROGRAM -DWAV=IN.wav -DOGG=OUT.ogg
#       [-DOGGDEC=PROGRAM -DSOUNDCHECK=PROGRAM -DPEAK=OUT.peak] -P encode_sound.cmake
# Encodes a synthesised WAV (16-bit PCM, 44-byte header) as Ogg Vorbis.
# With PEAK, the encoded file is decoded again and its largest sample (0 ..
# 1 of full scale, Vorbis can overshoot the WAV's) written there: the game
# reads it for the music, which it streams and never decodes whole.
# The stream ends on the WAV's last sample, and LOOPSTART/LOOPLENGTH tags
# (read by SDL_mixer) name the whole length in samples, so a looping piece
# of music joins its end to its start without a gap or a click.
file(READ "${WAV}" header LIMIT 44 HEX)
string(SUBSTRING "${header}" 0 8 riff)
string(SUBSTRING "${header}" 72 8 data_tag)
if(NOT riff STREQUAL "52494646" OR NOT data_tag STREQUAL "64617461")
  message(FATAL_ERROR "${WAV}: not a WAV file with a 44-byte header")
endif()
# Little-endian numbers of the header: channels at byte 22, bits per sample
# at 34, the data size at 40.
function(read_le hex offset bytes out)
  set(value 0)
  math(EXPR last "${bytes} - 1")
  foreach(i RANGE ${last} 0 -1)
    math(EXPR at "(${offset} + ${i}) * 2")
    string(SUBSTRING "${hex}" ${at} 2 byte)
    math(EXPR value "${value} * 256 + 0x${byte}")
  endforeach()
  set(${out} ${value} PARENT_SCOPE)
endfunction()
read_le("${header}" 22 2 channels)
read_le("${header}" 34 2 bits)
read_le("${header}" 40 4 data_bytes)
math(EXPR samples "${data_bytes} / (${channels} * ${bits} / 8)")
execute_process(
  COMMAND "${OGGENC}" --quiet --quality=4 --comment=LOOPSTART=0 --comment=LOOPLENGTH=${samples}
          --output=${OGG}.tmp "${WAV}"
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "oggenc failed on ${WAV}")
endif()
file(RENAME "${OGG}.tmp" "${OGG}")
if(PEAK)
  execute_process(COMMAND "${OGGDEC}" --quiet --output=${PEAK}.wav "${OGG}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "oggdec failed on ${OGG}")
  endif()
  execute_process(COMMAND "${SOUNDCHECK}" --peak "${PEAK}.wav" OUTPUT_FILE "${PEAK}.tmp" RESULT_VARIABLE failed)
  file(REMOVE "${PEAK}.wav")
  if(failed)
    message(FATAL_ERROR "cannot measure the peak of ${OGG}")
  endif()
  file(RENAME "${PEAK}.tmp" "${PEAK}")
endif()
