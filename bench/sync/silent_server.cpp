// A sound server that never answers: listens on the Unix socket PATH, accepts every connection
// and never reads or writes (a client waiting for its greeting waits until its own timeout).
//   silent_server PATH        (runs until killed)
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2 || strlen(argv[1]) >= sizeof(sockaddr_un::sun_path)) {
    fprintf(stderr, "usage: silent_server PATH\n");
    return 2;
  }
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  strcpy(address.sun_path, argv[1]);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 16) != 0) {
    perror(argv[1]);
    return 1;
  }
  for (;;) {
    if (accept(listener, nullptr, nullptr) < 0) sleep(1);  // kept open, never answered
  }
}
