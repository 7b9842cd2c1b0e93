/*
 * Runs startup before mainLoop, whose result becomes the exit status.
 */
#include <cstring>
#include "frontend/mainloop.h"

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    startup();
    return mainLoop();
}
