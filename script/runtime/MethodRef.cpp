/*
 * Constructs a method reference whose name is hashed from the qualified name.
 */
#include "script/runtime/MethodRef.h"

CMethodRef::CMethodRef(const char* qualifiedName)
  : CExpReference(nullptr, makeHashedName(qualifiedName))
{
}
