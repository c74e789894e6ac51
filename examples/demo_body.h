// A flexible body for the demo sections: a mesh of one part over std::vectors
// (node n has identifier n + 1 and input row n, element e identifier e + 1;
// elements are added with their type code, property index and node numbers in
// the host's order), and a contour over it with one isotropic material and
// one property, its caller-owned buffers and its passes. Positions and Euler
// angles are 3 doubles per node row.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "zqpostslv/strain_stress.h"

class DemoMesh : public zq::IPartBase_new {
public:
    explicit DemoMesh(int32_t nodes);
    // Returns the element's index.
    int32_t add(zq::APIElementType type, std::initializer_list<int32_t> nodes, int32_t prop);
    // Call after the last element: points the interface fields at the vectors.
    void finish();
    // The node-to-element lists of the contour passes.
    zq::NodeElementLists node_elements() const;
    // The rows of the given elements, in visiting order, as the XY-plot function
    // reads them: for each element, one row of `per_node` (3 per node row) per
    // element node, in the host's order (the kernels' order for every family
    // but Hex20 and Wedge15).
    std::vector<double> plot_rows(const std::vector<int>& elements,
                                  const std::vector<double>& per_node) const;

    int32_t GetNodeFromID(int32_t ID) const override { return ID - 1; }
    int32_t GetElementFromID(int32_t ID) const override { return ID - 1; }
    int32_t GetNumElementsFromNode(int32_t n) const override;
    void GetElementsFromNode(int32_t n, zq::vector<int32_t>& out) const override;

    std::vector<std::vector<int>> of_node;  // elements of each node, in element order

private:
    std::vector<int32_t> ids_, rows_, eids_, props_, starts_, conn_;
    std::vector<zq::APIElementType> types_;
};

// One isotropic material (G = E / (2 (1 + nu))), one property (index 0) and the
// buffers of a contour in averaging mode 0: 24 strain and 12 stress floats per
// node (ns, nt) and per element (es, et), the records, the information array.
struct DemoContour {
    DemoContour(DemoMesh& mesh, zq::Cfeprop& property, double E, double nu);
    // The initial pass from the initial positions and Euler angles.
    void initial(const std::vector<double>& X, const std::vector<double>& euler);
    // One step pass to the current positions and Euler angles.
    void step(const std::vector<double>& x, const std::vector<double>& euler);
    // The XY-plot value of node or element `id` (entity 1 or 0) in `layer`
    // (0 upper, 1 lower), which = 0 (strain and stress), from the rows of the
    // elements it visits; the initial angles are zero.
    void plot(int32_t entity, int32_t id, int32_t layer, const std::vector<int>& elements,
              const std::vector<double>& x, const std::vector<double>& X,
              const std::vector<double>& euler, double strain12[12], double stress6[6]);

    DemoMesh& mesh;
    double body[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // initial body orientation
    zq::vector<zq::Cmaterial> materials;
    CMaterialInfo mats;
    zq::PropertyVector props;
    zq::NodeElementLists lists;
    int32_t size = 0;  // information array, doubles
    std::vector<double> info;
    std::vector<int32_t> offsets;
    std::vector<celement_stnsts> records;
    std::vector<float> ns, nt, es, et;
};
