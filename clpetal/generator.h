// Generated package trees for tests and measurements: a capture of cl2ptl calls for a tree of
// packages, each with its package diagram, its class table and a few class diagrams that use
// every object kind the export writes.
#pragma once

#include <string>
#include <vector>

#include "clpetal/capture.h"

namespace talvo::clpetal {

struct TreeShape {
  int packages = 10;          // packages in the tree, root included
  int children = 3;           // child packages per package at most
  int diagrams = 2;           // class diagrams per package
  int classes = 6;            // class boxes per class diagram
  std::string output = "generated.ptl";
};

struct GeneratedTree {
  std::vector<Call> calls;
  int records = 0;
  int objects = 0;
  size_t text_bytes = 0;
};

GeneratedTree GenerateTree(const TreeShape& shape);

/// One EIF text from a header and objects given as KEY, VALUE pairs.
std::string EifText(const std::vector<std::pair<std::string, std::string>>& header,
                    const std::vector<std::vector<std::pair<std::string, std::string>>>& objects);

}  // namespace talvo::clpetal
