/*
 * Gives the abstract Process class its out-of-line virtual destructor.
 */
#include "shared/game/Process.h"

Process::~Process() = default;
