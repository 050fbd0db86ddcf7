// OpenGL through one table, for the replay's frames run without drawing and the benchmarks
// that time the program's own work without the driver's. Every OpenGL, GLU and GLX entry point
// that the program's library (and the replay) calls is defined in gl_table.cpp, linked into each
// executable that links the replay: its calls, and GLU's own calls to those entry points, reach
// the driver through one table of pointers to the driver's functions, filled once by name when
// the executable starts (from the OpenGL libraries as loaded, and libGLU.so.1 opened by name),
// as a renderer that loads its entry points does; a library preloaded in front of OpenGL stays
// in front. Plain C++, dlopen and dlsym: nothing here depends on the machine's instruction
// set.
//
// With drawing off, every entry point but the queries (glGet..., glGen..., glIs...,
// glReadPixels, glGetError), list compilation (glNewList, glEndList), glFlush, glFinish and GLX
// returns at once: the frame runs all of its own code (random draws, warp_grid, the tables it
// fills) and leaves OpenGL's state as it was; GLU's calls return before they reach OpenGL. The
// build links the program's library with this table alone in place of the OpenGL libraries
// (gl_table_check): an entry point the table lacks does not link there.
#pragma once

// Drawing on (the default) or off.
void set_gl_drawing(bool on);
bool gl_drawing();
