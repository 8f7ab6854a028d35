#include "app/window/KalvexMain.h"

int main(int argc, char** argv)
{
  return kalvexMain(argc, argv);
}
