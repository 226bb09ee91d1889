// Linked into every program built for Windows: standard input, output and error pass
// bytes as they are from the start, before main writes a word. In text mode Windows would
// write CR LF for each LF, take CR away from CR LF read, and end input at a Ctrl-Z byte,
// which would change an image read from or written to a standard stream.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

const bool binary_stdio = [] {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return true;
}();

}  // namespace
