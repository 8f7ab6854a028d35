/* Spin loops and Deep recurses without end, so only the machine's limits stop them. */
n = 0;
export void Spin() { while (1) n = n + 1; }
export void Deep() { Deep(); }
