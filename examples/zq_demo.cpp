// Demo of the libraries on bundled sample data: kinematic functions, strain
// and stress contours of a solid block, a beam and a shell plate, unit
// conversions, a fatigue job, an RDF road section.
#include <cstdio>

#include "zqpostslv/kinematics.h"

void demo_contour(const char* data_dir);
void demo_beam(const char* data_dir);
void demo_shell(const char* data_dir);
void demo_units(const char* data_dir);
void demo_fatigue(const char* data_dir);
void demo_road(const char* data_dir);

namespace {

void kinematics_demo() {
    std::printf("== Kinematics: a node of a body scaled by (10, 10, 10) ==\n");
    double p0[3] = {1.0, 2.0, 0.5};
    double R[9];
    double a[3] = {0, 0, 0}, b1[3] = {1, 1, 0}, c1[3] = {0, 1, 0};
    three_point_coor_orientation(a, b1, c1, R);
    double b[3] = {0.2, 0.0, 0.1};     // undeformed local position
    double c[3] = {0.001, -0.002, 0};  // local deformation
    double s[3] = {10, 10, 10};
    double scaled[3], back[3], local[3];
    deformation_scaling(p0, R, b, c, s, scaled);
    recover_ori_position(scaled, p0, R, b, s, back);
    deformation_vector(back, p0, R, b, local);
    std::printf("scaled position    %.6f %.6f %.6f\n", scaled[0], scaled[1], scaled[2]);
    std::printf("recovered position %.6f %.6f %.6f\n", back[0], back[1], back[2]);
    std::printf("local deformation  %.6f %.6f %.6f (expected 0.001 -0.002 0)\n", local[0],
                local[1], local[2]);
}

}  // namespace

int main() {
    kinematics_demo();
    demo_contour(ZQ_DEMO_DATA_DIR);
    demo_beam(ZQ_DEMO_DATA_DIR);
    demo_shell(ZQ_DEMO_DATA_DIR);
    demo_units(ZQ_DEMO_DATA_DIR);
    demo_fatigue(ZQ_DEMO_DATA_DIR);
    demo_road(ZQ_DEMO_DATA_DIR);
    return 0;
}
