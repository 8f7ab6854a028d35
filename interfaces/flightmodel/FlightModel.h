#pragma once
// The flight model's process-wide objects as the simulation opens and closes them with a
// mission: the landscape facade, the atmosphere, the randomizer, the test switch and the counters.
#include "interfaces/flightmodel/Atmosphere.h"
#include "interfaces/flightmodel/LandscapeFacade.h"
#include "interfaces/flightmodel/ProcessState.h"
#include "interfaces/flightmodel/Randomizer.h"
