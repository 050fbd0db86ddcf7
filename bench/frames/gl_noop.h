// A switch that turns the program's drawing calls into no-ops (queries stay real), so that a
// benchmark can time our own CPU work per frame without the driver's.
#pragma once

extern "C" volatile bool lumatide_gl_noop;
