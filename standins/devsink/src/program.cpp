// The sink as a program of its own.
#include "zj_sink.h"

int main(int argc, char **argv) { return devsink::DeviceSinkMain(argc, argv); }
