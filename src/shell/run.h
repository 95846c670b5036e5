#pragma once
namespace tessary {

// Builds the configuration on a thread of its own, then the application, then runs the event loop
// until the program ends; returns the process exit code.
int run(int argc, char** argv);

}  // namespace tessary
