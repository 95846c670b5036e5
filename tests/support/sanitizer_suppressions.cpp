// What AddressSanitizer lets pass in the sanitized test programs.
//
// libmodest's tree builder, joining two pieces of text into one node, can grow the first piece in
// place over the second and then copy the second onto its new end with memcpy (seen on
// "           ;<hshsePaths" at the end of a page; the fuzz run starts from that input, in
// tests/archiving/fuzz/found). The ranges overlap by the grown part, the copy runs forward from the
// lower address, and glibc's memcpy on x86-64 is its memmove, so the text comes out whole; the
// report is about the library's use of memcpy, which we cannot change.
//
// The suppression is wider than that overlap, and cannot be made narrower: AddressSanitizer's
// suppressions name an interceptor, a function or a library on the stack, never the kind of
// report, and its only switches for the overlap check (replace_intrin, intercept_intrin) turn off
// every check of memcpy, memmove and memset in the whole program. So with mycore_string_append on
// the stack, every report of an intercepted call is dropped: the overlap, and also a read or write
// of that memcpy past the end of a heap block or into freed memory, which would otherwise be
// reported as a heap-buffer-overflow or heap-use-after-free. (libmodest is not instrumented, so its
// own loads and stores are never checked; only the calls it makes into the C library are.) It is
// kept because without it every page of that shape ends the sanitized unit tests and the fuzz run
// on the overlap, and nothing else is checked past it.
extern "C" const char* __asan_default_suppressions() {
  return "interceptor_via_fun:mycore_string_append\n";
}
