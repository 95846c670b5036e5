#pragma once
namespace tessary {

// Builds the configuration on a thread of its own, then the application, then runs the event loop;
// the process ends from inside it, with the exit code of the way it ended.
[[noreturn]] void run(int argc, char** argv);

}  // namespace tessary
