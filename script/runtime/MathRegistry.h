#pragma once

#include "script/runtime/BuiltinRegistry.h"

// The math library: the vector and matrix constructor functions ("Vec3f" .. "Matrix4d") and the
// operators on Vec3f and Vec3d values; the game's compiler merges it into its registry.
CBuiltinRegistry& mathRegistry();
