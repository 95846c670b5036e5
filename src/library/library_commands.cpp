/*
 * Holds the library's commands as fixed entries of name, run mode and handler for the shell's
 * command table. library_commands returns a span over this static array, so the span stays valid
 * for the whole program.
 */
#include "library/collection_commands.h"
#include "library/item_commands.h"
#include "library/library_command_lists.h"
#include "library/retry_commands.h"

namespace tessary {
namespace {

// list_items, get_items and library_info are the Async entries, random_item is the only Main
// entry, and every other entry is InOrder.
constexpr CommandSpec kLibraryCommands[] = {
    {"list_items", Runs::Async, list_items_command},
    {"get_items", Runs::Async, get_items_command},
    {"library_info", Runs::Async, library_info_command},
    {"retry_item", Runs::InOrder, retry_item_command},
    {"delete_item", Runs::InOrder, delete_item_command},
    {"update_item", Runs::InOrder, update_item_command},
    {"strip_item_hashtags", Runs::InOrder, strip_item_hashtags_command},
    {"random_item", Runs::Main, random_item_command},
    {"create_folder", Runs::InOrder, create_folder_command},
    {"create_tag", Runs::InOrder, create_tag_command},
    {"clear_library", Runs::InOrder, clear_library_command},
    {"retry_failures", Runs::InOrder, retry_failures_command},
};

}  // namespace

std::span<const CommandSpec> library_commands() {
  return kLibraryCommands;
}

}  // namespace tessary
