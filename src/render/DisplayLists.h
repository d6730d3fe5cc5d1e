// The two shared meshes, compiled once into display lists: the subdivided
// square used for every wall and floor, and the octahedron of a file block.
#pragma once

#include <cstdint>

uint32_t buildPanelList();  // 0 when no list name can be had
uint32_t buildBlockList();  // 0 when no list name can be had

// The block mesh that buildBlockList compiles, for drawing many blocks with
// one call: kBlockMeshVertices vertices (eight triangles), each as texture
// coordinates s, t then position x, y, z.
constexpr int kBlockMeshVertices = 24;
constexpr int kBlockMeshFloats = 5;  // per vertex
const float* blockMesh();            // kBlockMeshVertices * kBlockMeshFloats
