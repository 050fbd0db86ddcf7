// Linked only: see gl_table_check in CMakeLists.txt.
int main() {
  return 0;
}
