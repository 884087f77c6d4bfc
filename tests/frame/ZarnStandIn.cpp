// An empty shared object named like the avionics module, for tests of what merely having a module of
// that name loaded changes.
extern "C" __attribute__((visibility("default"))) int zarnStandIn() { return 1; }
