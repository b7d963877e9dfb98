/*
 * Runs the engine; the exit status is 0 once run_engine returns.
 */
#include "protocol/command_loop.h"

int main() { orin::run_engine(); }
