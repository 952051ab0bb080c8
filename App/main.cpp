// Arranzo: see Application.hpp.

#include "Application.hpp"

int main(int argc, char** argv) { return arranzo::runApplication(argc, argv); }
