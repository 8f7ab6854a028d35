#include "ai/ground/RadioPlaneTurretAI.h"
