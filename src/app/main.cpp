#include <cstdio>

int main() {
  std::puts("cityrunner");
  return 0;
}
