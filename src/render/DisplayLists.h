// The two shared meshes, compiled once into display lists: the subdivided
// square used for every wall and floor, and the octahedron of a file block.
#pragma once

#include <cstdint>

uint32_t buildPanelList();  // 0 when no list name can be had
uint32_t buildBlockList();  // 0 when no list name can be had
