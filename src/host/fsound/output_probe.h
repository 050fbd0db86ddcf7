// The output probe of the sound component: a quick look for any audio output before SDL is
// asked to open one.
#pragma once

// True only when SDL's automatic choice of audio driver cannot find any output: no driver or
// device named in the environment, no PipeWire or PulseAudio server (nor a PulseAudio that
// could be started on demand), no ALSA configuration beyond the library's own, no sound card,
// no OSS, sndio or JACK. SDL then ends on ALSA's default device and fails, and undoing that
// set-up can wait up to 100 ms (SDL joins its ALSA hot-plug thread out of a 100 ms sleep).
// Anything found means "maybe", and SDL decides as it always has.
bool surely_no_audio_output();
