#pragma once
// A small marked reply for the tests of the shell's kept rows: {"head":1,"list":[<elements>],
// "tail":"x"}, each element's place and the list's noted as a comment page notes them.
#include <string>
#include <vector>

#include "common/raw_json.h"

namespace tessary {

inline MarkedJson marked_list(const std::vector<std::string>& elements) {
  MarkedJson reply;
  reply.text = R"({"head":1,"list":)";
  const std::size_t array_begin = reply.text.size();
  reply.text += '[';
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i) reply.text += ',';
    const std::size_t begin = reply.text.size();
    reply.text += elements[i];
    reply.rows.add({begin, reply.text.size()});
  }
  reply.text += ']';
  reply.rows.set_array({array_begin, reply.text.size()});
  reply.text += R"(,"tail":"x"})";
  return reply;
}

}  // namespace tessary
