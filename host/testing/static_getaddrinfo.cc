// Linked into the test programs of a cross build, each of which is static.
// Their GoogleTest can stream its results to a socket
// (--gtest_stream_result_to, which no run here asks for), so every test
// program calls getaddrinfo; the C library's static getaddrinfo would load
// the name service modules of the library it was built with at run time,
// and the linker warns of that at every test program's link. No test looks
// up a host: this one stands in for it, as a name service that is not there.
#include <netdb.h>

extern "C" int getaddrinfo(const char* /*node*/, const char* /*service*/, const addrinfo* /*hints*/,
                           addrinfo** result) {
  *result = nullptr;
  return EAI_FAIL;
}

extern "C" void freeaddrinfo(addrinfo* /*list*/) noexcept {}
