// Stand-ins of the host's objects for the managed tests: a mesh over arrays
// (IDataPart) that counts how often it is read, solid, shell and beam
// properties, and a small model of two unit Hex8 cubes with its materials.
using System;
using System.Collections.Generic;
using KX.Models.Post;
using KX.Models.Post.EntityTypes.Materials;

namespace KX.Models.Post.Tests
{
    // Node rows 0 .. n-1 with identifiers 100 + row; elements with identifiers 500 + position.
    sealed class TestPart : IDataPart
    {
        public readonly List<uint[]> Elements = new List<uint[]>();
        public readonly List<ElementType> Types = new List<ElementType>();
        public readonly List<int> Properties = new List<int>();
        public uint Nodes;
        public int Reads;                 // NodesCount reads: one per adapter built
        public bool NoLists;              // ElementsFromNode gives null
        public Exception LookupFailure;   // thrown by NodeIndex and ElementIndex
        public uint? ElementsNodeCountOverride;

        public void Add(ElementType type, uint[] rows, int property = 0)
        {
            Types.Add(type);
            Elements.Add(rows);
            Properties.Add(property);
        }

        public uint NodesCount
        {
            get { ++Reads; return Nodes; }
        }

        public uint ElementCount
        {
            get { return (uint)Elements.Count; }
        }

        public uint ElementsNodeCount
        {
            get
            {
                if (ElementsNodeCountOverride.HasValue)
                    return ElementsNodeCountOverride.Value;
                uint n = 0;
                foreach (uint[] e in Elements)
                    n += (uint)e.Length;
                return n;
            }
        }

        public int NodeId(uint index) { return 100 + (int)index; }

        public uint NodeIndex(int id)
        {
            if (LookupFailure != null)
                throw LookupFailure;
            return unchecked((uint)(id - 100));
        }

        public int ElementId(uint index) { return 500 + (int)index; }

        public uint ElementIndex(int id)
        {
            if (LookupFailure != null)
                throw LookupFailure;
            return unchecked((uint)(id - 500));
        }

        public ElementType ElementType(uint index) { return Types[(int)index]; }

        public uint[] ElementStartIndexes
        {
            get
            {
                var starts = new uint[Elements.Count];
                uint at = 0;
                for (int e = 0; e < Elements.Count; ++e)
                {
                    starts[e] = at;
                    at += (uint)Elements[e].Length;
                }
                return starts;
            }
        }

        public uint[] ElementNodes(uint index) { return Elements[(int)index]; }

        public int UserProperty(uint kind, uint index) { return Properties[(int)index]; }

        public uint[][] ElementsFromNode
        {
            get
            {
                if (NoLists)
                    return null;
                var lists = new List<uint>[Nodes];
                for (int n = 0; n < Nodes; ++n)
                    lists[n] = new List<uint>();
                for (int e = 0; e < Elements.Count; ++e)
                    foreach (uint r in Elements[e])
                        if (r < Nodes)
                            lists[r].Add((uint)e);
                var result = new uint[Nodes][];
                for (int n = 0; n < Nodes; ++n)
                    result[n] = lists[n].ToArray();
                return result;
            }
        }
    }

    class TestSolid : ISolidProperty
    {
        public string Name { get; set; }
        public int MaterialSequence { get; set; }
        public double[] Orientation { get; set; }

        public TestSolid(int material)
        {
            MaterialSequence = material;
            Orientation = new double[] { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
            Name = "solid";
        }
    }

    class TestShell : IShellProperty
    {
        public string Name { get; set; }
        public int MaterialSequence { get; set; }
        public double Thickness { get; set; }
        public double[] Orientation { get; set; }
    }

    class TestBeam : IBeamProperty
    {
        public string Name { get; set; }
        public int MaterialSequence { get; set; }
        public double Area { get; set; }
        public double[] MomentOfArea { get; set; }
        public double[] ReferenceVector { get; set; }
    }

    // A property of none of the three kinds.
    class TestOtherProperty : IFEProperty
    {
        public string Name { get; set; }
        public int MaterialSequence { get; set; }
    }

    static class Model
    {
        // Uniform stretch of the tests: x' = (1 + Eps) x.
        internal const double Eps = 1e-3;

        internal static LinearISO Steel(int index, double E = 200.0, double nu = 0.25)
        {
            return new LinearISO
            {
                Index = index,
                YoungsModulus = E,
                PoissonRatio = nu,
                ShearModulus = E / (2 * (1 + nu)),
                ThermalConductivity = new double[6],
                ThermalExpansionCoefficient = new double[3],
            };
        }

        internal static PostSlv NewPostSlv()
        {
            return new PostSlv(new IFEProperty[] { new TestSolid(0) }, new MaterialBase[] { Steel(0) });
        }

        // Two unit cubes side by side along x: node (i, j, k), i = 0..2, at row i + 3 j + 6 k.
        internal static TestPart TwoCubes()
        {
            var part = new TestPart { Nodes = 12 };
            for (uint i = 0; i < 2; ++i)
            {
                Func<uint, uint, uint, uint> r = (a, j, k) => a + 3 * j + 6 * k;
                part.Add(ElementType.Hex8, new[] { r(i, 0, 0), r(i + 1, 0, 0), r(i + 1, 1, 0), r(i, 1, 0),
                                                   r(i, 0, 1), r(i + 1, 0, 1), r(i + 1, 1, 1), r(i, 1, 1) });
            }
            return part;
        }

        // Positions of TwoCubes, scaled by 1 + stretch along x.
        internal static double[] Positions(double stretch = 0)
        {
            var x = new List<double>();
            for (int k = 0; k < 2; ++k)
                for (int j = 0; j < 2; ++j)
                    for (int i = 0; i < 3; ++i)
                        x.AddRange(new[] { i * (1 + stretch), j, k });
            return x.ToArray();
        }

        // The rows of the given elements in visiting order, from node positions x.
        internal static double[] Rows(TestPart part, double[] x, params int[] elements)
        {
            var rows = new List<double>();
            foreach (int e in elements)
                foreach (uint r in part.Elements[e])
                    rows.AddRange(new[] { x[3 * r], x[3 * r + 1], x[3 * r + 2] });
            return rows.ToArray();
        }

        internal static double[] Identity()
        {
            return new double[] { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
        }
    }
}
