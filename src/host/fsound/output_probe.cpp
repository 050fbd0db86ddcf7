// The output probe: looks for the places where a sound card, a sound server or an ALSA
// configuration would show, without opening any of them.
#include "host/fsound/output_probe.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool env_set(const char* name) {
  const char* value = getenv(name);
  return value != nullptr && value[0] != '\0';
}

bool path_exists(const char* path) {
  struct stat info;
  return stat(path, &info) == 0;
}

// dir/name exists; false when dir is unset or the path would not fit.
bool exists_in(const char* dir, const char* name) {
  if (dir == nullptr || dir[0] == '\0') return false;
  char path[4096];
  const int length = snprintf(path, sizeof path, "%s/%s", dir, name);
  return length > 0 && length < int(sizeof path) && path_exists(path);
}

// Some entry of dir starts with prefix (an empty prefix: dir has any entry).
bool has_entry(const char* dir, const char* prefix) {
  if (dir == nullptr || dir[0] == '\0') return false;
  DIR* listing = opendir(dir);
  if (listing == nullptr) return false;
  bool found = false;
  const size_t prefix_length = strlen(prefix);
  while (const dirent* entry = readdir(listing)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    if (strncmp(entry->d_name, prefix, prefix_length) == 0) {
      found = true;
      break;
    }
  }
  closedir(listing);
  return found;
}

// Some line of a PulseAudio client.conf, outside comments, names a server or lets the X
// display name one.
bool client_conf_names_server(const char* path) {
  FILE* file = fopen(path, "re");
  if (file == nullptr) return false;
  bool names = false;
  char line[1024];
  while (!names && fgets(line, sizeof line, file) != nullptr) {
    const char* text = line + strspn(line, " \t");
    if (text[0] == ';' || text[0] == '#') continue;
    names = strstr(text, "default-server") != nullptr ||
            strstr(text, "auto-connect-display") != nullptr;
  }
  fclose(file);
  return names;
}

}  // namespace

bool surely_no_audio_output() {
  static const char* const kNamed[] = {
      "SDL_AUDIODRIVER",    "AUDIODEV",        "PULSE_SERVER",
      "PULSE_CLIENTCONFIG", "PIPEWIRE_REMOTE", "ALSA_CONFIG_PATH",
      "ALSA_CONFIG_DIR",    "AUDIODEVICE",     "JACK_DEFAULT_SERVER"};
  for (const char* name : kNamed)
    if (env_set(name)) return false;
  // Sound cards and other device nodes.
  if (has_entry("/dev/snd", "pcmC") || has_entry("/dev/snd", "controlC")) return false;
  if (path_exists("/dev/dsp") || path_exists("/dev/audio")) return false;
  if (has_entry("/dev/shm", "jack")) return false;
  if (path_exists("/tmp/sndio")) return false;
  // ALSA configuration: a system or user file, or plug-in defaults (PulseAudio, PipeWire, ...).
  const char* home = getenv("HOME");
  const char* config_home = getenv("XDG_CONFIG_HOME");
  if (path_exists("/etc/asound.conf") || path_exists("/usr/etc/asound.conf") ||
      has_entry("/usr/etc/alsa/conf.d", "") || has_entry("/var/lib/alsa/conf.d", "") ||
      exists_in(home, ".asoundrc") || exists_in(home, ".config/alsa/asoundrc") ||
      exists_in(config_home, "alsa/asoundrc") || has_entry("/etc/alsa/conf.d", "") ||
      has_entry("/usr/share/alsa/alsa.conf.d", ""))
    return false;
  // Sound server sockets, in every place the client libraries look.
  char user_dir[64];
  snprintf(user_dir, sizeof user_dir, "/run/user/%u", unsigned(getuid()));
  const char* const runtime_dirs[] = {getenv("XDG_RUNTIME_DIR"), getenv("PIPEWIRE_RUNTIME_DIR"),
                                      user_dir};
  for (const char* dir : runtime_dirs)
    if (exists_in(dir, "pipewire-0") || exists_in(dir, "pulse/native")) return false;
  if (exists_in(getenv("PULSE_RUNTIME_PATH"), "native") || path_exists("/run/pulse/native") ||
      path_exists("/var/run/pulse/native") || exists_in(home, ".pulse"))
    return false;
  char legacy_dir[4096];
  if (home != nullptr &&
      snprintf(legacy_dir, sizeof legacy_dir, "%s/.config/pulse", home) < int(sizeof legacy_dir)) {
    if (exists_in(legacy_dir, "client.conf")) return false;
    DIR* listing = opendir(legacy_dir);
    if (listing != nullptr) {
      // The per-machine runtime link, "<machine id>-runtime", holds the server's socket.
      bool server = false;
      while (const dirent* entry = readdir(listing)) {
        const size_t length = strlen(entry->d_name);
        if (length <= 8 || strcmp(entry->d_name + length - 8, "-runtime") != 0) continue;
        char socket_name[512];
        if (snprintf(socket_name, sizeof socket_name, "%s/native", entry->d_name) <
            int(sizeof socket_name))
          server = server || exists_in(legacy_dir, socket_name);
      }
      closedir(listing);
      if (server) return false;
    }
  }
  if (exists_in(config_home, "pulse/client.conf")) return false;
  // A server named in the system-wide client configuration, or one started on demand.
  if (client_conf_names_server("/etc/pulse/client.conf") ||
      has_entry("/etc/pulse/client.conf.d", ""))
    return false;
  if (path_exists("/usr/bin/pulseaudio") || path_exists("/usr/local/bin/pulseaudio")) return false;
  return true;
}
