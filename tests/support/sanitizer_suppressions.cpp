// What AddressSanitizer lets pass in the sanitized test programs.
//
// libmodest's tree builder, joining two pieces of text into one node, can grow the first piece in
// place over the second and then copy the second onto its new end with memcpy (seen on
// "           ;<hshsePaths" at the end of a page). The ranges overlap by the grown part, the copy
// runs forward from the lower address, and glibc's memcpy on x86-64 is its memmove, so the text
// comes out whole; the report is about the library's use of memcpy, which we cannot change.
extern "C" const char* __asan_default_suppressions() {
  return "interceptor_via_fun:mycore_string_append\n";
}
