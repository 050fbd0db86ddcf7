// Mesa's on-disk shader cache, kept off a filesystem that cannot take its writes.
#pragma once

// Turns the driver's shader cache off (MESA_SHADER_CACHE_DISABLE) when the filesystem it would
// be written to has less than 16 MiB free: Mesa writes its cache index through a memory map,
// and on a full disk that write dies of SIGBUS in the driver's cache thread. A cache that has
// room, or one the user already turned off, is left alone. Call before the GL driver loads.
void keep_shader_cache_off_a_full_disk();
