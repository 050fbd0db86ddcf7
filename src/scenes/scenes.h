// The eighteen timed scenes, in timeline order. Each draws the whole frame for its scene_time.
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

void scene_smoke_sphere(float scene_time);
void scene_cube_shell(float scene_time);
void scene_frame_tunnel(float scene_time);
void scene_fog_lattice(float scene_time);
void scene_spiked_mesh(float scene_time);
void scene_icosahedron_mirror(float scene_time);
void scene_depth_warp_approach(float scene_time);
void scene_exploding_mesh(float scene_time);
void scene_greetings(float scene_time);
void scene_glow_tumble(float scene_time);
void scene_wobble_backdrop(float scene_time);
void scene_tube(float scene_time);
void scene_frame_corridor(float scene_time);
void scene_needle_swarm(float scene_time);
void scene_jelly_blob(float scene_time);
void scene_cube_swarm(float scene_time);
void scene_zoom_glow(float scene_time);
void scene_wave_glow(float scene_time);
