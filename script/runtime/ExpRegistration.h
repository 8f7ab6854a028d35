#pragma once
// Files of this library that fill tables or registries from static initialisers. A static library
// member that nothing references is left out of a link, its registrations with it; this list is
// the one place that keeps each of them linked wherever the tables or a registry are used.
//
// Each listed file marks itself with KALVEX_EXP_REGISTRATION_FILE(Name).
#define KALVEX_EXP_REGISTRATION_FILES(X)                                                           \
  X(MachineOps)                                                                                    \
  X(Operators)                                                                                     \
  X(CoreRegistry)                                                                                  \
  X(MathRegistry)                                                                                  \
  X(BuiltinFunctions)

#define KALVEX_EXP_REGISTRATION_FILE(name) extern const int g_expRegistrationFile##name = 1

// Read by the users of the tables and registries, so that the list above is linked in.
extern const int* const volatile g_expRegistrationFiles[];
