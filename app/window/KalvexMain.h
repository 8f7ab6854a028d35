#pragma once

// Runs the server: the program's whole life between start and exit.
int kalvexMain(int argc, char** argv);
