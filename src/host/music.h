// Soundtrack playback through the sound component, a shared library loaded at run time.
#pragma once
#include <time.h>

// Sound channel of the soundtrack; -1 until init_music has started it.
extern int music_channel;

// Loads "./libfmod-3.74.1.so" relative to the start directory and resolves its operations.
// A failure is remembered: init_music then cannot open the soundtrack.
void load_sound_component();

// Remembers why the asset folder could not be entered (an errno), for the reason that follows
// "could not open mp3".
void set_asset_folder_error(int error);

// Sets up the component, opens "lumatide.mp3" and starts it paused on music_channel.
// Prints "could not open mp3" and ends the process with status 1 when the stream cannot be opened;
// a line on standard error then says why (the file, the folder or the component).
void init_music();

// Pauses (1) or resumes (0) a channel through the loaded component.
void set_music_paused(int channel, int paused);

// The moment (CLOCK_MONOTONIC) at which the soundtrack's first sample is heard, as the component
// reports it once the music is un-paused. False when it cannot tell (no channel, or a component
// without the report): the caller then takes the moment of the un-pause.
bool music_heard_origin(timespec* origin);
