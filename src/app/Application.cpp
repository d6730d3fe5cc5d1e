// Placeholder until the frame loop lands.
#include "app/Application.h"

int runKelvane(int, char**) { return runApplication(); }
int runApplication() { return 0; }
void readRootPath(char rootPath[256]) { rootPath[0] = '.'; rootPath[1] = '/'; rootPath[2] = 0; }
