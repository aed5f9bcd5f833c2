// The simulated fleet.
