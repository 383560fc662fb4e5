/*
 * Hands control to vimora::run and makes its result the exit status.
 */
#include "lib/app.hpp"

int main() { return vimora::run(); }
