/* Calls math functions at top level; x comes to 1023.5 and y to 12. */
x = sqrt(2.25) + pow(2.0, 10.0) + floor(-2.5) + sin(0.0) + cos(0.0);
y = floor(3.75) * sqrt(16.0);
