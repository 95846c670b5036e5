// The process entry: everything happens in `run`.
#include "shell/run.h"

int main(int argc, char** argv) {
  tessary::run(argc, argv);
}
