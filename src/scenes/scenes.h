// The eighteen timed scenes, in timeline order. Each draws the whole frame for its scene_time
// (patterns since the start of its row of the timeline).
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
