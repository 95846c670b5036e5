#pragma once
// Text buffers of many megabytes (a whole items.json, a whole list reply): reserved at once and
// backed by huge pages where the system allows, since touching fresh memory page by page costs more
// than writing the text.
#include <cstddef>
#include <string>

namespace tessary {

void reserve_large(std::string& buffer, std::size_t bytes);

// Asks for huge pages behind the untouched memory [data, data + bytes).
void advise_huge_pages(void* data, std::size_t bytes);

// Faults in the whole pages of the allocated, still unused memory [data, data + bytes) at once,
// without writing to it. Several threads prefaulting their own parts of one large block go faster
// than one thread touching it page by page. Does nothing where the system cannot.
void prefault(void* data, std::size_t bytes);

}  // namespace tessary
