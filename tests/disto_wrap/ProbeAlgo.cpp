/*
 * Start values of the probe's class-wide switches, which tests flip and restore.
 */
#include "ProbeAlgo.h"

bool ProbeAlgo::_identity = false;
bool ProbeAlgo::_has_add = true;
