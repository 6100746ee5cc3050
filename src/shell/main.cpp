// Process entry: everything happens in runProgram, which ends the process.
#include "shell/shell.h"

int main(int argc, char** argv) { return runProgram(argc, argv); }
