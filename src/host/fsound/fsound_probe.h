// Observation points of the sound component for tests; the program never uses them.
//
// Setting LUMATIDE_FSOUND_TAP to a file path before the first stream plays makes the component
// write its mixed output there (16-bit signed stereo at the mix rate, native byte order), from
// the first block in which a channel is heard onwards, with or without a sound device.
#pragma once

extern "C" {

// Frames the channel has taken from its stream since FSOUND_Stream_PlayEx, including silence
// put in place of undecodable data; stays at its last value after the stream ends.
// -1 for a channel number out of range.
long long lumatide_fsound_position(int channel);
}
