// A switch that turns the program's drawing calls into no-ops (queries stay real): the frame
// benchmark times our own CPU work per frame without the driver's, and the replay runs the
// frames whose only lasting effects are on the CPU side without drawing them.
#pragma once

extern "C" volatile bool lumatide_gl_noop;
