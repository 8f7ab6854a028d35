/*
 * Holds the process's single net index and the pointer used to reach it.
 */
#include "interfaces/net/NetIndex.h"

namespace
{
CNetIndex g_NetIndex;
}

CNetIndex* CGNetIndex::sm_p = &g_NetIndex;
