// Placeholder: the link step waits for its own issue; until then every function stays.
#include "script/compiler/ExpCompiler.h"

void CExpCompiler::link()
{
}
