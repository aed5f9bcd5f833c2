// The simulator's exported C entry points.
