// content-server: serves a folder on 127.0.0.1 until interrupted.
//
//   content-server --root DIR [--port N]
//
// Prints the base URL on its first line once it listens (port 0, the
// default, picks a free port).

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "content_server.h"

int main(int argc, char** argv) {
  std::string root;
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--root") && i + 1 < argc) {
      root = argv[++i];
    } else if (!strcmp(argv[i], "--port") && i + 1 < argc) {
      port = atoi(argv[++i]);
    } else {
      fprintf(stderr, "usage: %s --root DIR [--port N]\n", argv[0]);
      return 2;
    }
  }
  if (root.empty()) {
    fprintf(stderr, "usage: %s --root DIR [--port N]\n", argv[0]);
    return 2;
  }

  // Wait for SIGINT or SIGTERM on this thread; the server's threads must not
  // take them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  tessaline_test::ContentServer server(root);
  if (!server.Start(port)) {
    fprintf(stderr, "content-server: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  printf("%s\n", server.BaseUrl().c_str());
  fflush(stdout);

  int signal_number = 0;
  sigwait(&signals, &signal_number);
  server.Stop();
  return 0;
}
