// Send effects run over whole buffers after the voices are mixed: a tempo-synced ping-pong
// delay and a stereo plate-like reverb (Schroeder-Moorer: parallel damped combs, then allpasses).
#pragma once

#include <cstddef>

// Ping-pong echo of `send` (mono) added into out_l / out_r and, scaled by `to_reverb`, into
// reverb_send. delay_samples per side, feedback 0..1, damping low-pass in Hz.
void run_ping_pong(const float* send, size_t count, size_t delay_samples, float feedback,
                   double damping_hz, float wet, float to_reverb, float* out_l, float* out_r,
                   float* reverb_send);

// Reverb of `send` (mono) added into `out` for one side; side 0 or 1 picks decorrelated tunings.
// room[i] 0..1 sets the decay of the samples from i * block (about 1 s at 0, 3.5 s at 1),
// damping 0..1 the high-frequency loss, predelay in samples.
void run_reverb_side(const float* send, size_t count, int side, const float* room, size_t block,
                     float damping, size_t predelay, float wet, float* out);
