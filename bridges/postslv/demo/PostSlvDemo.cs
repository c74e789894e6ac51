// Demo of the post-solver bridge from managed code: a steel bar of three
// Hex8 elements (1 x 1 x 3, along z) held by a small host mesh, stretched by
// 0.1 % along its axis and sheared, shown as a contour of element stresses and
// node strains and as an XY-plot value of its middle element. Numbers print
// in the invariant culture. Usage: mono zq_postslv_demo.exe
using System;
using System.Collections.Generic;
using System.Globalization;
using KX.Models.Post;
using KX.Models.Post.EntityTypes.Materials;

static class PostSlvDemo
{
    // Nodes (i, j, k), i, j = 0..1, k = 0..3, at row i + 2 j + 4 k; element e spans z e .. e + 1.
    sealed class Bar : IDataPart
    {
        public uint NodesCount { get { return 16; } }
        public uint ElementCount { get { return 3; } }
        public uint ElementsNodeCount { get { return 24; } }
        public int NodeId(uint index) { return 1 + (int)index; }
        public uint NodeIndex(int id) { return (uint)(id - 1); }
        public int ElementId(uint index) { return 101 + (int)index; }
        public uint ElementIndex(int id) { return (uint)(id - 101); }
        public ElementType ElementType(uint index) { return KX.Models.Post.ElementType.Hex8; }
        public uint[] ElementStartIndexes { get { return new uint[] { 0, 8, 16 }; } }
        public int UserProperty(uint kind, uint index) { return 0; }

        public uint[] ElementNodes(uint e)
        {
            uint b = 4 * e, t = b + 4;
            return new[] { b, b + 1, b + 3, b + 2, t, t + 1, t + 3, t + 2 };
        }

        public uint[][] ElementsFromNode
        {
            get
            {
                var lists = new uint[16][];
                for (uint n = 0; n < 16; ++n)
                {
                    var l = new List<uint>();
                    for (uint e = 0; e < 3; ++e)
                        if (n / 4 == e || n / 4 == e + 1)
                            l.Add(e);
                    lists[n] = l.ToArray();
                }
                return lists;
            }
        }
    }

    sealed class Solid : ISolidProperty
    {
        public string Name { get { return "bar"; } }
        public int MaterialSequence { get { return 0; } }
        public double[] Orientation { get { return new double[] { 1, 0, 0, 0, 1, 0, 0, 0, 1 }; } }
    }

    // x' = x + gamma z, z' = (1 + eps) z: exx = 0, ezz = eps, gzx = gamma.
    static double[] Positions(double eps, double gamma)
    {
        var x = new double[48];
        for (int n = 0; n < 16; ++n)
        {
            double z = n / 4;
            x[3 * n] = n % 2 + gamma * z;
            x[3 * n + 1] = (n / 2) % 2;
            x[3 * n + 2] = (1 + eps) * z;
        }
        return x;
    }

    static int Main()
    {
        CultureInfo.DefaultThreadCurrentCulture = CultureInfo.InvariantCulture;
        CultureInfo.CurrentCulture = CultureInfo.InvariantCulture;
        Console.WriteLine("== A contour through the post-solver bridge (KX.Models.Post.PostSlv on Mono) ==");
        var steel = new LinearISO
        {
            Index = 0, YoungsModulus = 210000, PoissonRatio = 0.3, ShearModulus = 210000 / 2.6, Density = 7.85e-9,
            ThermalConductivity = new double[6], ThermalExpansionCoefficient = new double[3],
        };
        var bar = new Bar();
        double[] identity = { 1, 0, 0, 0, 1, 0, 0, 0, 1 }, angles = new double[48];
        using (var slv = new PostSlv(new IFEProperty[] { new Solid() }, new MaterialBase[] { steel }))
        {
            double[] x0 = Positions(0, 0), x = Positions(1e-3, 2e-4);
            slv.Contour_Start(bar, x0, angles, identity, 0);
            var estress = new float[12 * 3];
            slv.Contour_Element_Stress(x, angles, identity, estress);
            Console.WriteLine("stretch 0.1 % along z, shear 0.02 % in zx (steel, E 210000 MPa, nu 0.3):");
            for (int e = 0; e < 3; ++e)
                Console.WriteLine("element {0}  sxx {1,8:F3}  syy {2,8:F3}  szz {3,8:F3}  szx {4,7:F3} MPa", 101 + e,
                                  estress[12 * e], estress[12 * e + 1], estress[12 * e + 2], estress[12 * e + 5]);
            var nstrain = new float[24 * 16];
            slv.Contour_Node_Strain(x, angles, identity, nstrain);
            Console.WriteLine("node 16      ezz {0:E4}  gzx {1:E4}", nstrain[24 * 15 + 2], nstrain[24 * 15 + 5]);
            slv.Contour_End();

            // The XY-plot value of element 102: its rows only, in its node order.
            var rc = new List<double>();
            var ri = new List<double>();
            foreach (uint n in bar.ElementNodes(1))
                for (int c = 0; c < 3; ++c)
                {
                    rc.Add(x[3 * n + c]);
                    ri.Add(x0[3 * n + c]);
                }
            var stress = new double[6];
            slv.Plot_Element_stress(bar, rc.ToArray(), new double[24], identity, ri.ToArray(), new double[24], identity,
                                    0, 102, stress);
            Console.WriteLine("plot 102     szz {0:F3} MPa", stress[2]);
        }
        return 0;
    }
}
