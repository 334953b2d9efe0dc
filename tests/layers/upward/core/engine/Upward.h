#pragma once

// A deliberate fault: the engine reaching up into the state layer.
#include "state/StateManager.h"
