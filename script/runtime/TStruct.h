#pragma once
// The sample struct of the built-in library: "tstruct" with three floats and two methods.
#include "script/runtime/Struct.h"

// The native value that "tstruct" describes.
struct STStruct
{
  float x;
  float y;
  float z;

  // The sum of the three components.
  float length();
  // b * x + a.
  float sum(float a, float b);
};

class CCtstruct : public CCStruct
{
public:
  CCtstruct();
};

// The once-made "tstruct" type.
CCBaseType* tstructType();
