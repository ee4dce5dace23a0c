// tqdemo FOLDER: builds a working folder to try the program in (see shell/demo.h).
#include <cstdio>
#include <iostream>

#include "data/globals.h"
#include "shell/demo.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tqdemo FOLDER\n";
    return 2;
  }
  tq::clearGlobals();
  std::string error;
  if (!tq::buildDemoFolder(argv[1], error)) {
    std::cerr << "tqdemo: " << error << "\n";
    return 1;
  }
  std::cout << "demo folder ready: " << argv[1] << "\n";
  std::fflush(nullptr);
  return 0;
}
