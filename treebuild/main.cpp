// TCRESTTR on the host: the launcher runs the tree builder on the emulated PC,
// with the terminal as its display or, without a terminal, the screen in memory.
#include "platform/terminal/terminal.h"
#include "treebuild/treebuild.h"

int main(int argc, char** argv) {
    return RunOnTerminal(argc, argv, TreeMain, {"tcresttr", false});
}
