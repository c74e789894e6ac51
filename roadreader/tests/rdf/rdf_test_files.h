// RDF road files for the tests: a small valid road and edits of it, written
// into a temporary directory; a unit table with the lengths and angles the
// tests name.
#pragma once

#include <string>

#include "KXUtil/KXUnit.h"
#include "road_test_support.h"

namespace roadtest {

// Four nodes, two triangles, 1 m and degrees.
inline const std::string kSmallRoad = R"([MDI_HEADER]
FILE_TYPE = 'rdf'
FILE_VERSION = 5.0
FILE_FORMAT = 'ASCII'
$ a comment line
[UNITS]
LENGTH = 'meter'
ANGLE = 'deg'
[MODEL]
METHOD = '3D'
[NODES]
NUMBER_OF_NODES = 4
{ node  x_value  y_value  z_value }
1 0.0 0.0 0.0
2 1.0 0.0 0.0
3 0.0 1.0 0.0
4 1.0 1.0 0.5
[ELEMENTS]
NUMBER_OF_ELEMENTS = 2
{ node_1 node_2 node_3 mu }
1 2 3 1.0
4 3 2 0.8
)";

// Loads a unit table holding m, mm, in and rad, deg (once per process).
inline void LoadTestUnits() {
    static const bool loaded = [] {
        TempDir dir;
        const std::string path = dir.Write("units.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<UnitInfo>
  <Type name="L">
    <Unit name="m" factor="1"/>
    <Unit name="mm" factor="0.001"/>
    <Unit name="in" factor="0.0254"/>
  </Type>
  <Type name="A">
    <Unit name="rad" factor="1"/>
    <Unit name="deg" factor="0.017453292519943295"/>
  </Type>
</UnitInfo>
)");
        return KX::Unit::Initialize(std::wstring(path.begin(), path.end()).c_str());
    }();
    if (!loaded) throw std::runtime_error("the test unit table did not load");
}

}  // namespace roadtest
