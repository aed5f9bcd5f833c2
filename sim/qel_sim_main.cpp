// qel-sim: the simulator's command-line companion.
int main() { return 0; }
