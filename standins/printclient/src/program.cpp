// The print client as a program.
#include <cstdio>

#include "print_session.h"

int main(int argc, char **argv) { return printclient::PrintClientMain(argc, argv, stdout, stderr); }
