# plugkit_writers: the SoundFont writer and the MIDI file writer (tests/support), a library of
# their own because the demo SoundFont's maker, the fuzz seeds and the survey use them as well as
# the tests.
add_library(plugkit_writers STATIC ${CMAKE_CURRENT_LIST_DIR}/SoundfontWriter.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/MidiFileWriter.cpp)
target_link_libraries(plugkit_writers PRIVATE plugkit_warnings)
plugkit_expose(plugkit_writers PUBLIC tests/support/SoundfontWriter.h
                                      tests/support/MidiFileWriter.h)
