#include <gtest/gtest.h>
#include "smfkit/midifile.h"
TEST(MidiFile, placeholder) {}
