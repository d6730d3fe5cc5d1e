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

// The panel mesh that buildPanelList compiles: kPanelStrips triangle strips
// of kPanelStripVertices vertices each, one after the other, each vertex as
// s, t then x, y, z (the square -1..+1 at z = 0).
constexpr int kPanelStrips = 4;
constexpr int kPanelStripVertices = 10;
constexpr int kPanelMeshVertices = kPanelStrips * kPanelStripVertices;
constexpr int kPanelStripTriangles = kPanelStripVertices - 2;
constexpr int kPanelTriangles = kPanelStrips * kPanelStripTriangles;
constexpr int kPanelMeshFloats = 5;  // per vertex
const float* panelMesh();            // kPanelMeshVertices * kPanelMeshFloats
// The panel's triangles as a triangle list, kPanelTriangles x 3 indices
// into panelMesh(), in the order and with the corner order GL gives a
// strip's triangles, so drawing them as a list rasterizes the same pixels.
const uint8_t* panelTriangles();
