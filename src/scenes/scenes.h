// The eighteen timed scenes, in timeline order. Each draws the whole frame for its scene_time,
// and its record (<scene>_lasting, scenes/lasting.h) says what it leaves for later frames.
//
// Scene time. Every scene takes `scene_time`: demo_time minus its row's offset in the timeline,
// in patterns, single precision (from -0.5 for the fog lattice and the jelly blob). The scene's
// first line names its local time `t` and, with its type, the precision its formulas are
// formed in:
//   const double t = scene_time;  // 4 * t, t * t and 1 - t are formed in double
//   const float t = scene_time;   // 4 * t, t * t and 1 - t are float; 0.5 * t is still double
// Helpers take t in the scene's type, or scene_time itself where they work in float. A formula
// that rounds otherwise says so at the spot (static_cast<float>, float(...), double(...)).
#pragma once

#include "scenes/lasting.h"

void scene_smoke_sphere(float scene_time);
extern const SceneLasting smoke_sphere_lasting;
void scene_cube_shell(float scene_time);
extern const SceneLasting cube_shell_lasting;
void scene_frame_tunnel(float scene_time);
extern const SceneLasting frame_tunnel_lasting;
void scene_fog_lattice(float scene_time);
extern const SceneLasting fog_lattice_lasting;
void scene_spiked_mesh(float scene_time);
extern const SceneLasting spiked_mesh_lasting;
void scene_icosahedron_mirror(float scene_time);
extern const SceneLasting icosahedron_mirror_lasting;
void scene_depth_warp_approach(float scene_time);
extern const SceneLasting depth_warp_approach_lasting;
void scene_exploding_mesh(float scene_time);
extern const SceneLasting exploding_mesh_lasting;
void scene_greetings(float scene_time);
extern const SceneLasting greetings_lasting;
void scene_glow_tumble(float scene_time);
extern const SceneLasting glow_tumble_lasting;
void scene_wobble_backdrop(float scene_time);
extern const SceneLasting wobble_backdrop_lasting;
void scene_tube(float scene_time);
extern const SceneLasting tube_lasting;
void scene_frame_corridor(float scene_time);
extern const SceneLasting frame_corridor_lasting;
void scene_needle_swarm(float scene_time);
extern const SceneLasting needle_swarm_lasting;
void scene_jelly_blob(float scene_time);
extern const SceneLasting jelly_blob_lasting;
void scene_cube_swarm(float scene_time);
extern const SceneLasting cube_swarm_lasting;
void scene_zoom_glow(float scene_time);
extern const SceneLasting zoom_glow_lasting;
void scene_wave_glow(float scene_time);
extern const SceneLasting wave_glow_lasting;
