// A library the "needs_absent" stand-in component is linked against and which the program's
// loader then cannot find: the component exists but cannot be loaded.
extern "C" int lumatide_absent_function() {
  return 0;
}
