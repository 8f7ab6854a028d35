/* Calls string functions on literals: n becomes 5 and value becomes 1235. */
name = "alpha";
n = strlen(name);
same = strcmp(name, "alpha") == 0;
value = atoi("1234") + 1;
