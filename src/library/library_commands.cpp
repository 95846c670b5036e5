#include "library/collection_commands.h"
#include "library/item_commands.h"
#include "library/library_command_lists.h"
#include "library/retry_commands.h"

namespace tessary {
namespace {

constexpr CommandSpec kLibraryCommands[] = {
    {"list_items", Runs::Async, list_items_command},
    {"library_info", Runs::Async, library_info_command},
    {"retry_item", Runs::Main, retry_item_command},
    {"delete_item", Runs::Main, delete_item_command},
    {"update_item", Runs::Main, update_item_command},
    {"strip_item_hashtags", Runs::Main, strip_item_hashtags_command},
    {"random_item", Runs::Main, random_item_command},
    {"create_folder", Runs::Main, create_folder_command},
    {"create_tag", Runs::Main, create_tag_command},
    {"clear_library", Runs::Main, clear_library_command},
    {"retry_failures", Runs::Main, retry_failures_command},
};

}  // namespace

std::span<const CommandSpec> library_commands() {
  return kLibraryCommands;
}

}  // namespace tessary
